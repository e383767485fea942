#include "whisper/WhisperThreadPool.h"

#include <algorithm>

WhisperThreadPool::WhisperThreadPool(int threads) {
    for (int i = 1; i < std::max(1, threads); ++i)
        m_workers.emplace_back([this, i] { run(static_cast<size_t>(i)); });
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
    const size_t parts = std::min(static_cast<size_t>(threads()),
                                  std::max<size_t>(1, count / std::max<size_t>(1, grain)));
    if (parts <= 1) {
        if (count > 0)
            work(0, count);
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_work = &work;
        m_count = count;
        m_parts = parts;
        m_pending = parts - 1;
        ++m_generation;
    }
    m_wake.notify_all();
    work(0, count / parts);
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_pending == 0; });
    m_work = nullptr;
}

void WhisperThreadPool::run(size_t index) {
    unsigned long seen = 0;
    while (true) {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [&] { return m_stopping || m_generation != seen; });
        if (m_stopping)
            return;
        seen = m_generation;
        if (index >= m_parts)
            continue;
        const auto* work = m_work;
        const size_t begin = m_count * index / m_parts;
        const size_t end = m_count * (index + 1) / m_parts;
        lock.unlock();
        (*work)(begin, end);
        lock.lock();
        if (--m_pending == 0)
            m_done.notify_one();
    }
}
