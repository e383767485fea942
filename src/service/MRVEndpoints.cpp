/*
 * Builds the service's URLs from a base that is looked up on each endpoint() call, so an override
 * takes effect with the next request. Paths are joined in decoded form, whereas queries are
 * encoded here and handed to QUrl as finished text. The sign-in page is derived from the web
 * application's URL instead.
 */
#include "service/MRVEndpoints.h"

#include "core/BuildConfig.h"

namespace MRVEndpoints {

QUrl apiBaseV2Default() {
    return QUrl(QString::fromUtf8(BuildConfig::apiBase));
}

std::optional<QUrl>& apiBaseOverride() {
    static std::optional<QUrl> value;
    return value;
}

QUrl apiBase() {
    const std::optional<QUrl>& override = apiBaseOverride();
    return override ? *override : apiBaseV2Default();
}

QUrl appURL() {
    return QUrl(QString::fromUtf8(BuildConfig::appUrl));
}

QUrl oauthLandingURL(const QString& state, const QUrl& webApp) {
    QUrl url = webApp;
    url.setPath(QStringLiteral("/login"));
    url.setQuery(encodedQuery({{QStringLiteral("platform"), QStringLiteral("desktop")},
                               {QStringLiteral("client"), QStringLiteral("mac")},
                               {QStringLiteral("state"), state}}),
                 QUrl::StrictMode);
    url.setFragment({});
    return url;
}

QUrl appendingPath(const QUrl& base, const QString& path) {
    QUrl url = base;
    // Joined decoded and set decoded, so nothing is escaped twice: base path "/v2" with "note/a b"
    // is sent as "/v2/note/a%20b".
    QString joined = url.path(QUrl::FullyDecoded);
    if (!joined.endsWith(QLatin1Char('/')))
        joined += QLatin1Char('/');
    joined += path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
    url.setPath(joined, QUrl::DecodedMode);
    return url;
}

QUrl endpoint(const QString& path) {
    return appendingPath(apiBase(), path);
}

QString encodedQuery(const QList<std::pair<QString, QString>>& items) {
    QByteArray query;
    for (const auto& [name, value] : items) {
        if (!query.isEmpty())
            query += '&';
        // The value "a&b" becomes "a%26b", which leaves "&" and "=" as separators between and
        // within items.
        query += QUrl::toPercentEncoding(name, ",") + '=' + QUrl::toPercentEncoding(value, ",");
    }
    return QString::fromLatin1(query);
}

} // namespace MRVEndpoints
