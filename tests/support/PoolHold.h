#pragma once

#include <QThreadPool>

#include <future>

// Holds every thread of a pool, and one job more in its queue, until destroyed: however the
// test ends, since a pool still held when the application ends keeps it from ending.
class PoolHold {
public:
    explicit PoolHold(QThreadPool& pool)
        : m_pool(pool) {
        const std::shared_future<void> released = m_release.get_future().share();
        for (int i = 0; i <= pool.maxThreadCount(); ++i)
            pool.start([released] { released.wait(); });
    }
    ~PoolHold() { release(); }
    PoolHold(const PoolHold&) = delete;
    PoolHold& operator=(const PoolHold&) = delete;

    bool holdsEveryThread() const { return m_pool.activeThreadCount() == m_pool.maxThreadCount(); }

    // Lets the held jobs end, then waits for everything queued behind them.
    void release() {
        if (!m_released) {
            m_released = true;
            m_release.set_value();
        }
        m_pool.waitForDone();
    }

private:
    QThreadPool& m_pool;
    std::promise<void> m_release;
    bool m_released = false;
};
