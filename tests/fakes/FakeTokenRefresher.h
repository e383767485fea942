#pragma once

#include "service/TokenRefresher.h"

#include <QStringList>

#include <optional>

class MurvaneAPI;

// A token refresher for tests: rotates the pair through the client's "auth/refresh" call
// (as the account service does), or answers with a scripted result.
class FakeTokenRefresher : public TokenRefresher {
public:
    FakeTokenRefresher(MurvaneAPI& api, QString refreshToken);

    void setScriptedResult(std::optional<APIResult<QString>> result);
    [[nodiscard]] int calls() const { return static_cast<int>(m_rejected.size()); }
    [[nodiscard]] const QStringList& rejectedTokens() const { return m_rejected; }

    QCoro::Task<APIResult<QString>> refreshAccessToken(QString rejectedToken) override;

private:
    MurvaneAPI& m_api;
    QString m_refreshToken;
    std::optional<APIResult<QString>> m_scripted;
    QStringList m_rejected;
};
