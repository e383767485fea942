#pragma once

#include "core/CancellationToken.h"
#include "service/APIResult.h"
#include "service/TokenRefreshFlight.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class QHttpMultiPart;
class TokenRefresher;

// One request to the service. Uploads give a body builder instead of bytes, so that a repeat
// after a token refresh streams the files again from the start.
struct ServiceRequest {
    QByteArray method;
    QUrl url;
    std::optional<QString> bearerToken; // sent as "Authorization: Bearer <token>"
    QByteArray contentType;             // none for GET
    QByteArray body;
    std::function<APIResult<QHttpMultiPart*>()> multipart;
};

// A reply as it arrived: the HTTP status (none when the reply is not HTTP) and the body.
struct RawReply {
    std::optional<int> status;
    QByteArray body;
};

// The client's two sessions and its sending steps: one transfer with time-outs and
// cancellation, and the authorised send that refreshes the token once after a reply 401.
class ServiceTransport : public QObject {
    Q_OBJECT
public:
    enum class Session { standard, upload };

    explicit ServiceTransport(QObject* parent = nullptr);

    void setTokenRefresher(TokenRefresher* refresher) { m_refresher = refresher; }
    [[nodiscard]] TokenRefresher* tokenRefresher() const { return m_refresher; }

    // One transfer. Transport failures become `network`, a cancel `cancelled`; any HTTP status
    // is a result.
    QCoro::Task<APIResult<RawReply>> sendRaw(ServiceRequest request, Session session,
                                             CancellationToken cancel);

    // sendRaw, and after a reply 401 to a request with a token: one refresh (joined with any
    // refresh already running) and one repeat with the new token. A refused refresh leaves
    // the first 401; any other refresh failure is the result.
    QCoro::Task<APIResult<RawReply>> sendAuthorized(ServiceRequest request, Session session,
                                                    CancellationToken cancel);

    // Opens a connection of each session to the host of `service` ahead of the requests that
    // will follow, so that they need not wait for the connection and its TLS handshake. Sends
    // nothing; a connection that is open already is kept.
    void connectAhead(const QUrl& service);

signals:
    // A request with a token got a 2xx reply.
    void authorizedCallSucceeded();

private:
    struct Limits {
        std::chrono::milliseconds idle;
        std::chrono::milliseconds resource;
    };
    static Limits limits(Session session);

    QNetworkAccessManager m_session;
    QNetworkAccessManager m_uploadSession;
    TokenRefresher* m_refresher = nullptr;
    TokenRefreshFlight m_refreshFlight;
};
