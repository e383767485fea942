#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed set of worker threads for the element-wise and matrix-vector steps of the forward pass.
// Work is cut into more pieces than threads and handed out as threads come free, and the caller
// takes pieces too, so a thread that the system keeps waiting delays one piece, not the step.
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

private:
    void run();
    // Runs pieces until none is left; called with the lock held, returns with it held.
    void takePieces(std::unique_lock<std::mutex>& lock);

    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(size_t, size_t)>* m_work = nullptr;
    size_t m_count = 0;
    size_t m_pieces = 0;
    size_t m_next = 0;
    size_t m_finished = 0;
    unsigned long m_generation = 0;
    bool m_stopping = false;
};
