/*
 * Runs one token refresh at a time: the first caller performs it, and callers arriving meanwhile
 * wait for its signal.
 */
#include "service/TokenRefreshFlight.h"

#include "core/SignalWait.h"
#include "service/TokenRefresher.h"

QCoro::Task<APIResult<QString>> TokenRefreshFlight::run(TokenRefresher* refresher,
                                                        QString rejectedToken) {
    if (m_running) {
        SignalWait flight(this, &TokenRefreshFlight::finished);
        std::optional<APIResult<QString>> joined = co_await flight;
        // Nothing only when the flight object itself went away.
        co_return joined ? std::move(*joined) : APIResult<QString>(MRVAPIError::cancelled());
    }
    m_running = true;
    APIResult<QString> result = co_await refresher->refreshAccessToken(rejectedToken);
    // Cleared before the signal, so that a call made from a receiver starts a new refresh instead
    // of waiting for a signal already sent.
    m_running = false;
    emit finished(result);
    co_return result;
}
