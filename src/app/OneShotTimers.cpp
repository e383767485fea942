/*
 * Backs the timer interface with Qt: each start returns a handle that owns its QTimer, so
 * destroying the handle stops the timer and releases the action.
 */
#include "app/OneShotTimers.h"

#include <QTimer>

namespace {

class QtTimerHandle : public OneShotTimers::Handle {
public:
    QtTimerHandle(OneShotTimers::Duration delay, std::function<void()> fire) {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        // Without a receiver object the connection lasts as long as m_timer.
        QObject::connect(&m_timer, &QTimer::timeout, [fire = std::move(fire)] { fire(); });
        m_timer.start(delay);
    }

private:
    QTimer m_timer;
};

class QtTimers : public OneShotTimers {
public:
    std::unique_ptr<Handle> start(Duration delay, std::function<void()> fire) override {
        return std::make_unique<QtTimerHandle>(delay, std::move(fire));
    }
};

} // namespace

OneShotTimers& OneShotTimers::system() {
    static QtTimers timers;
    return timers;
}
