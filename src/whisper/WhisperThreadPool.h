#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

// A fixed set of worker threads for the element-wise and matrix-vector steps of the forward pass.
// Work is cut into more pieces than threads and handed out as threads come free, and the caller
// takes pieces too, so a thread that the system keeps waiting delays one piece, not the step.
// Between steps the threads spin for a short while before they sleep, so the many small steps of
// one decoded token cost no wake-ups, while an idle pool or a busy machine costs no spinning core.
class WhisperThreadPool {
public:
    explicit WhisperThreadPool(int threads);
    ~WhisperThreadPool();
    WhisperThreadPool(const WhisperThreadPool&) = delete;
    WhisperThreadPool& operator=(const WhisperThreadPool&) = delete;

    [[nodiscard]] int threads() const { return static_cast<int>(m_workers.size()) + 1; }

    // Calls work(begin, end) on contiguous ranges covering [0, count), at least `grain` items
    // each, and returns when all are done.
    void parallelFor(size_t count, size_t grain, const std::function<void(size_t, size_t)>& work);
    // As parallelFor, but each item is a piece of its own (of about count / MostPieces items
    // beyond MostPieces), for steps that cut their work into even pieces themselves: a thread
    // that finishes early takes the next item, not a run of items fixed in advance.
    void parallelForEach(size_t count, const std::function<void(size_t, size_t)>& work);
    static constexpr size_t MostPieces = 0xffff;
    // As parallelFor, with pieces that shrink as the round goes on: each takes a part of what is
    // left (at least `grain` items), so the first pieces are long runs and the last ones short,
    // and the threads finish nearly together even when one of them is held up. For steps the
    // caller waits on many times a second, such as a decoded token's products.
    void parallelForShrinking(size_t count, size_t grain,
                              const std::function<void(size_t, size_t)>& work);

private:
    // Hands out `pieces` ranges of about count / pieces items, or the ranges between `bounds`
    // (pieces + 1 of them) when given, the caller taking some too.
    void runPieces(size_t count, size_t pieces, const std::function<void(size_t, size_t)>& work,
                   const size_t* bounds = nullptr);
    void run();
    // Runs pieces of the current round until none is left.
    void takePieces();
    // Waits until `value` differs from `seen`: spins first, then sleeps on it, counted in
    // `sleepers` so that a change wakes it.
    static void await(const std::atomic<uint32_t>& value, uint32_t seen,
                      std::atomic<int>& sleepers);
    static void change(std::atomic<uint32_t>& value, uint32_t to, std::atomic<int>& sleepers);

    std::vector<std::thread> m_workers;
    // The round's work; written before the round is published in m_round and m_claims.
    const std::function<void(size_t, size_t)>* m_work = nullptr;
    size_t m_count = 0;
    const size_t* m_bounds = nullptr;
    // The bounds of parallelForShrinking()'s pieces, kept between rounds.
    std::vector<size_t> m_shrinkingBounds;
    // Each counter on a cache line of its own, so that threads spinning on one do not slow
    // the others. The round number, which the workers wait on:
    alignas(64) std::atomic<uint32_t> m_round{0};
    std::atomic<int> m_sleepingWorkers{0};
    // The round's pieces (high 32 bits) and the next piece to take (low 32 bits), set anew for
    // each round once the last one's pieces are all done. Each thread adds to it at most twice a
    // round past the pieces, far from carrying into the high bits.
    alignas(64) std::atomic<uint64_t> m_claims{0};
    // Pieces finished in the current round, which the caller waits on.
    alignas(64) std::atomic<uint32_t> m_finished{0};
    std::atomic<int> m_sleepingCaller{0};
    std::atomic<bool> m_stopping{false};
};
