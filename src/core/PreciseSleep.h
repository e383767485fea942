#pragma once

#include <QCoro/QCoroTask>

#include <chrono>

namespace PreciseSleep {

// Resumes on the calling thread's event loop once `delay` has passed, never sooner and to the
// millisecond. QCoro::sleepFor uses a coarse timer, which may end up to 5 % early or late: too
// loose for the fixed waits of a dictation.
QCoro::Task<> sleepFor(std::chrono::milliseconds delay);

} // namespace PreciseSleep
