/*
 * Fetches a small JSON feed and decides whether it names a version newer than the running one.
 * check() is a coroutine that does the transfer and bounds the body, then passes it to evaluate(),
 * which needs no network and judges the bytes alone. The Result has three outcomes: an update, an
 * error, or neither, which means the feed was readable but offers nothing newer. The checker must
 * outlive a running check, because the current version is read after the wait.
 */
#include "app/UpdateChecker.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>

Q_LOGGING_CATEGORY(lcUpdater, "com.murvane.mac.Updater")

namespace {
constexpr int timeoutMs = 30000;
constexpr qint64 maxFeedBytes = 256 * 1024;
} // namespace

QString UpdateChecker::message(Error error) {
    switch (error) {
    case Error::network:
        return QStringLiteral("Couldn't reach the update server. Please try again later.");
    case Error::invalidFeed:
        return QStringLiteral("The update information couldn't be read.");
    }
    return {};
}

UpdateChecker::UpdateChecker(QNetworkAccessManager& network, QUrl feed,
                             QVersionNumber currentVersion)
    : m_network(network)
    , m_feed(std::move(feed))
    , m_currentVersion(std::move(currentVersion)) {}

QCoro::Task<UpdateChecker::Result> UpdateChecker::check() {
    QNetworkRequest request(m_feed);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // This task ends inside the reply's finished signal, where the reply must not be deleted.
    QNetworkReply* const reply = m_network.get(request);
    // The guard runs on every way out of the coroutine. The QPointer becomes null if the reply is
    // destroyed first, so it is not deleted twice.
    const auto release = qScopeGuard([guarded = QPointer<QNetworkReply>(reply)] {
        if (guarded)
            guarded->deleteLater();
    });
    co_await reply;
    if (reply->error() != QNetworkReply::NoError) {
        qCInfo(lcUpdater) << "update check failed:" << reply->errorString();
        co_return Result{std::nullopt, Error::network};
    }
    // Reading one byte past the limit tells a full body from an oversized one: 262144 bytes pass,
    // 262145 are refused instead of being cut and parsed.
    const QByteArray body = reply->read(maxFeedBytes + 1);
    if (body.size() > maxFeedBytes)
        co_return Result{std::nullopt, Error::invalidFeed};
    co_return evaluate(body, m_currentVersion);
}

UpdateChecker::Result UpdateChecker::evaluate(const QByteArray& body,
                                              const QVersionNumber& currentVersion) {
    // Bad JSON gives a null document and so an empty object; the version and link then come out
    // unusable, and the single test below covers every case.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonObject feed = document.object();
    const QVersionNumber version =
        QVersionNumber::fromString(feed.value(QStringLiteral("version")).toString());
    const QUrl link(feed.value(QStringLiteral("downloadURL")).toString(), QUrl::StrictMode);
    // The link is opened in the browser; only web addresses are accepted.
    const bool webLink = link.isValid() && (link.scheme() == QLatin1String("https") ||
                                            link.scheme() == QLatin1String("http"));
    if (!document.isObject() || version.isNull() || !webLink) {
        qCWarning(lcUpdater) << "update feed is not usable";
        return {std::nullopt, Error::invalidFeed};
    }
    // Segments compare as numbers, so 1.10.0 is newer than 1.9.0.
    if (QVersionNumber::compare(version, currentVersion) <= 0)
        return {};
    return {Update{version, link, feed.value(QStringLiteral("releaseNotes")).toString()},
            std::nullopt};
}
