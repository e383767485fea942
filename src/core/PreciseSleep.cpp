/*
 * Suspends the calling coroutine on a single-shot timer kept in the coroutine's own frame, so
 * destroying the suspended coroutine also stops the timer.
 */
#include "core/PreciseSleep.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

namespace PreciseSleep {

QCoro::Task<> sleepFor(std::chrono::milliseconds delay) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(delay);
    co_await timer;
}

} // namespace PreciseSleep
