#pragma once

#include "app/OneShotTimers.h"

#include <QList>

#include <memory>

// Timers on a clock that only moves when the test advances it.
class ManualTimers : public OneShotTimers {
public:
    std::unique_ptr<Handle> start(Duration delay, std::function<void()> fire) override;

    // Moves the clock on, running every timer that falls due on the way, in order.
    void advance(Duration by);
    Duration now() const { return m_now; }
    // Timers started and neither run nor cancelled.
    int pendingCount() const;

private:
    struct Entry {
        Duration due;
        std::function<void()> fire;
        bool live = true;
    };
    class EntryHandle;

    Duration m_now{0};
    QList<std::shared_ptr<Entry>> m_entries;
};
