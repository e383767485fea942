/*
 * Sends requests to the service over two network managers, one for uploads and one for the rest,
 * and turns the outcome into a reply or an error. sendRaw builds the Qt request, starts it and
 * waits, while a timer polls for cancellation and time-outs and aborts the reply when one occurs.
 * sendAuthorized wraps it: after a 401 it obtains a new token through the shared refresh flight
 * and sends the request a second time.
 */
#include "service/ServiceTransport.h"

#include "service/APILog.h"

#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>

using namespace std::chrono_literals;

namespace {

constexpr auto WatchInterval = 50ms;

// Errors of the connection or proxy (Qt reports HTTP statuses as errors of other ranges).
bool isConnectionError(QNetworkReply::NetworkError error) {
    // Codes 1 to 99 concern the connection and 100 to 199 the proxy; a 404, for example, is
    // reported as 203 and is not matched.
    const int code = static_cast<int>(error);
    return code > 0 && code < 200;
}

QNetworkRequest networkRequest(const ServiceRequest& request) {
    QNetworkRequest out(request.url);
    // Redirects are followed only to the same scheme, host and port, so the bearer token is not
    // carried to another host.
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::SameOriginRedirectPolicy);
    if (request.bearerToken)
        out.setRawHeader("Authorization", "Bearer " + request.bearerToken->toUtf8());
    if (!request.contentType.isEmpty())
        out.setRawHeader("Content-Type", request.contentType);
    out.setRawHeader("Accept", "application/json");
    out.setRawHeader("platform", "macos");
    return out;
}

} // namespace

ServiceTransport::ServiceTransport(QObject* parent)
    : QObject(parent) {}

ServiceTransport::Limits ServiceTransport::limits(Session session) {
    // The first value bounds the time without progress, the second the whole transfer.
    if (session == Session::upload)
        return {60s, 1800s};
    return {30s, 120s};
}

void ServiceTransport::connectAhead(const QUrl& service) {
    // Each manager keeps its own connections, so one opened for the standard session would not
    // help an upload.
    for (QNetworkAccessManager* manager : {&m_session, &m_uploadSession}) {
#if QT_CONFIG(ssl)
        if (service.scheme() == QLatin1String("https")) {
            manager->connectToHostEncrypted(service.host(), quint16(service.port(443)));
            continue;
        }
#endif
        manager->connectToHost(service.host(), quint16(service.port(80)));
    }
}

QCoro::Task<APIResult<RawReply>> ServiceTransport::sendRaw(ServiceRequest request, Session session,
                                                           CancellationToken cancel) {
    if (cancel.isCancelled())
        co_return MRVAPIError::cancelled();
    QNetworkAccessManager& manager = session == Session::upload ? m_uploadSession : m_session;
    const QNetworkRequest outgoing = networkRequest(request);
    QNetworkReply* started = nullptr;
    // The builder takes precedence over `body` and runs on each send, giving a repeat a fresh
    // multipart. If it fails, nothing has been sent yet.
    if (request.multipart) {
        APIResult<QHttpMultiPart*> body = request.multipart();
        if (!body.ok())
            co_return body.error();
        started = manager.sendCustomRequest(outgoing, request.method, body.value());
        // Qt reads the multipart during the transfer, so it must live as long as the reply; as its
        // child it is deleted with it.
        body.value()->setParent(started);
    } else if (request.method == "GET") {
        started = manager.get(outgoing);
    } else {
        started = manager.sendCustomRequest(outgoing, request.method, request.body);
    }
    // The reply belongs to its manager and can vanish while this coroutine is suspended, so it is
    // held weakly and tested after the wait.
    const QPointer<QNetworkReply> reply = started;
    const auto release = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater();
    });

    enum class Abort { none, cancelled, timedOut };
    Abort abort = Abort::none;
    const Limits limit = limits(session);
    QElapsedTimer clock;
    clock.start();
    qint64 lastActivity = 0;
    const auto touch = [&lastActivity, &clock] { lastActivity = clock.elapsed(); };
    connect(reply.data(), &QNetworkReply::uploadProgress, reply.data(), touch);
    connect(reply.data(), &QNetworkReply::downloadProgress, reply.data(), touch);
    QTimer watch;
    watch.setInterval(WatchInterval);
    connect(&watch, &QTimer::timeout, reply.data(), [&] {
        const qint64 now = clock.elapsed();
        if (cancel.isCancelled())
            abort = Abort::cancelled;
        else if (now - lastActivity > limit.idle.count() || now > limit.resource.count())
            abort = Abort::timedOut;
        else
            return;
        reply->abort();
    });
    watch.start();
    co_await reply.data();
    watch.stop();

    // These tests come before the error check, since an aborted reply also carries a Qt error and
    // would otherwise be reported as a network failure. A cancel wins even over a reply that has
    // completed.
    if (!reply || abort == Abort::cancelled || cancel.isCancelled())
        co_return MRVAPIError::cancelled();
    if (abort == Abort::timedOut) {
        APILog::line(QStringLiteral("✗ URLError -1001: The request timed out."));
        co_return MRVAPIError::network(QStringLiteral("The request timed out."));
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An HTTP error status also sets error(), but with a code outside the connection range and a
    // valid status, so it passes on as a result.
    if (isConnectionError(reply->error()) ||
        (!status.isValid() && reply->error() != QNetworkReply::NoError)) {
        APILog::line(QStringLiteral("✗ URLError %1: ").arg(static_cast<int>(reply->error())) +
                     reply->errorString());
        co_return MRVAPIError::network(reply->errorString());
    }
    RawReply result{std::nullopt, reply->readAll()};
    if (status.isValid())
        result.status = status.toInt();
    if (request.bearerToken && result.status && *result.status >= 200 && *result.status <= 299)
        emit authorizedCallSucceeded();
    co_return result;
}

QCoro::Task<APIResult<RawReply>> ServiceTransport::sendAuthorized(ServiceRequest request,
                                                                  Session session,
                                                                  CancellationToken cancel) {
    // The request is passed as a copy, which keeps it intact for the repeat.
    APIResult<RawReply> first = co_await sendRaw(request, session, cancel);
    if (!first.ok() || first.value().status != 401 || !request.bearerToken || !m_refresher)
        co_return first;

    APIResult<QString> refreshed = co_await m_refreshFlight.run(m_refresher, *request.bearerToken);
    // The refresh may be shared with other callers and takes no cancellation token, so a cancel
    // takes effect here, once the refresh has ended.
    if (cancel.isCancelled())
        co_return MRVAPIError::cancelled();
    if (!refreshed.ok()) {
        APILog::line(QStringLiteral("✗ token refresh failed: ") + refreshed.error().logText());
        if (refreshed.error().kind() == MRVAPIError::Kind::unauthorized)
            co_return first;
        co_return refreshed.error();
    }
    request.bearerToken = refreshed.value();
    APILog::line(QStringLiteral("↻ retrying ") + QString::fromLatin1(request.method) +
                 QLatin1Char(' ') + request.url.path() + QStringLiteral(" with refreshed token"));
    // Uses sendRaw rather than this method, so a second 401 is returned as it is and cannot start
    // another round.
    co_return co_await sendRaw(request, session, cancel);
}
