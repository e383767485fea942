#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The fixed addresses of the Murvane service, chosen at build time (core/BuildConfig.h).
namespace MRVEndpoints {

// The service's API base URL of the build; its path ends in "/v2".
QUrl apiBaseV2Default();

// When set, replaces the build's base URL for every request that follows: tests and the
// development tools point the application at a fake service this way.
std::optional<QUrl>& apiBaseOverride();

// The base URL in force: the override when one is set, else the build's. Read anew for every
// request.
QUrl apiBase();

// The web application's base URL of the build.
QUrl appURL();

// The web sign-in page: the web application's URL with the path "/login" (replacing any) and
// the query items "platform" = "desktop", "client" = "mac" and "state" (percent-encoded so it
// never splits into further items).
QUrl oauthLandingURL(const QString& state, const QUrl& webApp = appURL());

// `base` with `path` appended as a path component: one slash between them, slashes inside
// `path` stay separators, characters a path does not allow are percent-escaped.
QUrl appendingPath(const QUrl& base, const QString& path);

// The address of an endpoint under the base URL in force.
QUrl endpoint(const QString& path);

// A query string of name=value items, both percent-encoded as query-component text so that
// "&", "=" and "+" inside a value never change the items; commas stay literal.
QString encodedQuery(const QList<std::pair<QString, QString>>& items);

} // namespace MRVEndpoints
