#include "whisper/WhisperThreadPool.h"

#include <algorithm>

namespace {

constexpr size_t PiecesPerThread = 4;

} // namespace

WhisperThreadPool::WhisperThreadPool(int threads) {
    for (int i = 1; i < std::max(1, threads); ++i)
        m_workers.emplace_back([this] { run(); });
}

WhisperThreadPool::~WhisperThreadPool() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

void WhisperThreadPool::parallelFor(size_t count, size_t grain,
                                    const std::function<void(size_t, size_t)>& work) {
    const size_t pieces = std::min(static_cast<size_t>(threads()) * PiecesPerThread,
                                   count / std::max<size_t>(1, grain));
    if (pieces <= 1 || m_workers.empty()) {
        if (count > 0)
            work(0, count);
        return;
    }
    std::unique_lock lock(m_mutex);
    m_work = &work;
    m_count = count;
    m_pieces = pieces;
    m_next = 0;
    m_finished = 0;
    ++m_generation;
    m_wake.notify_all();
    takePieces(lock);
    m_done.wait(lock, [this] { return m_finished == m_pieces; });
    m_work = nullptr;
    m_pieces = 0;
    m_next = 0;
}

void WhisperThreadPool::takePieces(std::unique_lock<std::mutex>& lock) {
    while (m_next < m_pieces) {
        const size_t piece = m_next++;
        const auto* work = m_work;
        const size_t begin = m_count * piece / m_pieces;
        const size_t end = m_count * (piece + 1) / m_pieces;
        lock.unlock();
        (*work)(begin, end);
        lock.lock();
        if (++m_finished == m_pieces)
            m_done.notify_one();
    }
}

void WhisperThreadPool::run() {
    unsigned long seen = 0;
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [&] { return m_stopping || m_generation != seen; });
        if (m_stopping)
            return;
        seen = m_generation;
        takePieces(lock);
    }
}
