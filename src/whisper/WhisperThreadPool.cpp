#include "whisper/WhisperThreadPool.h"

#include <algorithm>
#include <chrono>
#include <immintrin.h>
#include <thread>

namespace {

constexpr size_t PiecesPerThread = 4;
// Long enough to bridge the gap between two steps of a token, short enough that a pool left idle
// gives its core back. While spinning, a thread yields its core every 1,024 pauses, so that on a
// busy machine the threads that have work (ours or others') run; a yield is a system call, and one
// every 64 pauses slowed the memory-bound steps that the threads spin between.
constexpr auto SpinTime = std::chrono::microseconds(50);
constexpr int PausesPerClockRead = 64;
constexpr int ClockReadsPerYield = 16;

} // namespace

WhisperThreadPool::WhisperThreadPool(int threads) {
    for (int i = 1; i < std::max(1, threads); ++i)
        m_workers.emplace_back([this] { run(); });
}

WhisperThreadPool::~WhisperThreadPool() {
    m_stopping.store(true);
    change(m_round, m_round.load() + 1, m_sleepingWorkers);
    for (std::thread& worker : m_workers)
        worker.join();
}

void WhisperThreadPool::await(const std::atomic<uint32_t>& value, uint32_t seen,
                              std::atomic<int>& sleepers) {
    const auto deadline = std::chrono::steady_clock::now() + SpinTime;
    for (int spins = 1; value.load(std::memory_order_acquire) == seen; ++spins) {
        _mm_pause();
        if (spins % PausesPerClockRead != 0)
            continue;
        if (std::chrono::steady_clock::now() < deadline) {
            if (spins % (PausesPerClockRead * ClockReadsPerYield) == 0)
                std::this_thread::yield();
            continue;
        }
        sleepers.fetch_add(1);
        while (value.load() == seen)
            value.wait(seen);
        sleepers.fetch_sub(1);
        return;
    }
}

void WhisperThreadPool::change(std::atomic<uint32_t>& value, uint32_t to,
                               std::atomic<int>& sleepers) {
    value.store(to);
    if (sleepers.load() > 0)
        value.notify_all();
}

void WhisperThreadPool::parallelFor(size_t count, size_t grain,
                                    const std::function<void(size_t, size_t)>& work) {
    runPieces(count,
              std::min(static_cast<size_t>(threads()) * PiecesPerThread,
                       count / std::max<size_t>(1, grain)),
              work);
}

void WhisperThreadPool::parallelForEach(size_t count,
                                        const std::function<void(size_t, size_t)>& work) {
    runPieces(count, std::min(count, MostPieces), work);
}

void WhisperThreadPool::parallelForShrinking(size_t count, size_t grain,
                                             const std::function<void(size_t, size_t)>& work) {
    const size_t least = std::max<size_t>(1, grain);
    // A piece takes what is left divided by the threads; half of that made twice the pieces,
    // each a stream of the memory started anew, and a decoded token was 1 to 5 % slower.
    const size_t share = static_cast<size_t>(threads());
    m_shrinkingBounds.assign(1, 0);
    for (size_t begin = 0; begin < count && m_shrinkingBounds.size() <= MostPieces;) {
        begin = std::min(count, begin + std::max(least, (count - begin) / share));
        m_shrinkingBounds.push_back(begin);
    }
    m_shrinkingBounds.back() = count;
    runPieces(count, m_shrinkingBounds.size() - 1, work, m_shrinkingBounds.data());
}

void WhisperThreadPool::runPieces(size_t count, size_t pieces,
                                  const std::function<void(size_t, size_t)>& work,
                                  const size_t* bounds) {
    if (pieces <= 1 || m_workers.empty()) {
        if (count > 0)
            work(0, count);
        return;
    }
    const uint32_t round = m_round.load(std::memory_order_relaxed) + 1;
    m_work = &work;
    m_count = count;
    m_bounds = bounds;
    m_finished.store(0, std::memory_order_relaxed);
    m_claims.store(uint64_t{pieces} << 32, std::memory_order_release);
    change(m_round, round, m_sleepingWorkers);
    takePieces();
    for (uint32_t finished = m_finished.load(); finished != pieces; finished = m_finished.load())
        await(m_finished, finished, m_sleepingCaller);
}

void WhisperThreadPool::takePieces() {
    while (true) {
        // One addition claims a piece, where a compare-and-swap loop had the threads retrying one
        // another's claims at the start of every round: an 8-thread token was 1 to 2 % faster
        // (large-v3-turbo, Zen 5). A claim that lands on a round already published for the
        // next step takes a piece of that round, whose work was written before it was published;
        // one past the pieces takes nothing.
        const uint64_t claims = m_claims.fetch_add(1, std::memory_order_acq_rel);
        const auto piece = static_cast<uint32_t>(claims);
        const auto pieces = static_cast<uint32_t>(claims >> 32);
        if (piece >= pieces)
            return;
        // The claimed piece holds the round open, so its work and count stay valid.
        if (m_bounds != nullptr)
            (*m_work)(m_bounds[piece], m_bounds[piece + 1u]);
        else
            (*m_work)(m_count * piece / pieces, m_count * (piece + 1u) / pieces);
        if (m_finished.fetch_add(1) + 1 == pieces && m_sleepingCaller.load() > 0)
            m_finished.notify_all();
    }
}

void WhisperThreadPool::run() {
    uint32_t seen = 0;
    while (true) {
        await(m_round, seen, m_sleepingWorkers);
        // The round is read before the stop flag: the stop is published by a round of its own,
        // so a worker that has seen that round also sees the flag, and one that read an earlier
        // round comes back here once more rather than sleeping on a round that will not change.
        seen = m_round.load(std::memory_order_acquire);
        if (m_stopping.load())
            return;
        takePieces();
    }
}
