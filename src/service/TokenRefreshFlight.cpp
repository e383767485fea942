#include "service/TokenRefreshFlight.h"

#include "service/TokenRefresher.h"

#include <qcoro/qcorosignal.h>

QCoro::Task<APIResult<QString>> TokenRefreshFlight::run(TokenRefresher* refresher,
                                                        QString rejectedToken) {
    if (m_running)
        co_return co_await qCoro(this, &TokenRefreshFlight::finished);
    m_running = true;
    APIResult<QString> result = co_await refresher->refreshAccessToken(rejectedToken);
    m_running = false;
    emit finished(result);
    co_return result;
}
