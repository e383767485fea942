#pragma once

#include "account/SessionTokens.h"
#include "service/TokenRefresher.h"

class MurvaneAPI;

// One rotation of the stored token pair: hands back a stored token that differs from the
// rejected one (an earlier rotation already replaced it); otherwise trades the stored refresh
// token at "auth/refresh" for a new pair and stores it as one step. No stored refresh token is
// `unauthorized`; a failed keyring write is `server` with status 0 and the keyring's message,
// and leaves the earlier pair stored. It never changes who is signed in. Callers join
// concurrent rotations (TokenRefreshFlight).
class TokenRotation : public TokenRefresher {
public:
    TokenRotation(MurvaneAPI& api, SessionTokens& tokens)
        : m_api(api)
        , m_tokens(tokens) {}

    // An empty rejected token means the caller has none to compare with.
    QCoro::Task<APIResult<QString>> refreshAccessToken(QString rejectedToken) override;

private:
    MurvaneAPI& m_api;
    SessionTokens& m_tokens;
};
