#pragma once

#include <atomic>
#include <memory>

// A shared flag that a long-running task checks after every suspension point. Copies share
// the same flag, so whoever holds a copy can cancel the task.
class CancellationToken {
public:
    CancellationToken()
        : m_flag(std::make_shared<std::atomic_bool>(false)) {}

    void cancel() const { m_flag->store(true); }
    [[nodiscard]] bool isCancelled() const { return m_flag->load(); }

private:
    std::shared_ptr<std::atomic_bool> m_flag;
};
