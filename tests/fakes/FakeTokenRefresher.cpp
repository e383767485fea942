/*
 * Logs the rejected token of each call, then answers with the scripted result if one is set;
 * otherwise it trades the stored refresh token for a new pair.
 */
#include "fakes/FakeTokenRefresher.h"

#include "service/MurvaneAPI.h"

FakeTokenRefresher::FakeTokenRefresher(MurvaneAPI& api, QString refreshToken)
    : m_api(api)
    , m_refreshToken(std::move(refreshToken)) {}

void FakeTokenRefresher::setScriptedResult(std::optional<APIResult<QString>> result) {
    m_scripted = std::move(result);
}

QCoro::Task<APIResult<QString>> FakeTokenRefresher::refreshAccessToken(QString rejectedToken) {
    m_rejected.append(rejectedToken);
    if (m_scripted)
        co_return *m_scripted;
    const APIResult<TokenPair> pair = co_await m_api.refreshToken(m_refreshToken);
    if (!pair.ok())
        co_return pair.error();
    // Kept for the next refresh; a failed call returns earlier and leaves the old token in place.
    m_refreshToken = pair.value().refreshToken;
    co_return pair.value().token;
}
