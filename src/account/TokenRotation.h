#pragma once

#include "service/TokenRefresher.h"

class MurvaneAPI;

// One rotation of the stored token pair: hands back a stored token that differs from the
// rejected one (an earlier rotation already replaced it); otherwise trades the stored refresh
// token at "auth/refresh" for a new pair and stores it. No stored refresh token is
// `unauthorized`; a failed keyring write is `server` with status 0 and the keyring's message.
// It never changes who is signed in. Callers join concurrent rotations (TokenRefreshFlight).
class TokenRotation : public TokenRefresher {
public:
    explicit TokenRotation(MurvaneAPI& api)
        : m_api(api) {}

    // An empty rejected token means the caller has none to compare with.
    QCoro::Task<APIResult<QString>> refreshAccessToken(QString rejectedToken) override;

private:
    MurvaneAPI& m_api;
};
