#pragma once

#include "service/APIResult.h"

#include <QString>
#include <qcoro/qcorotask.h>

// What the service client asks for a fresh access token after a reply 401. The account
// service implements it: it rotates the token pair (or hands back a token that an earlier
// rotation already stored) and fails with `unauthorized` when the refresh was refused or no
// refresh token is stored; other failures (network, server) pass through unchanged.
// An installed refresher must outlive the client or uninstall itself before it is destroyed.
class TokenRefresher {
public:
    virtual ~TokenRefresher() = default;

    virtual QCoro::Task<APIResult<QString>> refreshAccessToken(QString rejectedToken) = 0;
};
