#include "account/DeepLinkHandler.h"

#include "account/AccountService.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

// The value of the first item named exactly `name` (names are case-sensitive).
std::optional<QString> firstItem(const QUrlQuery& query, const QString& name) {
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

} // namespace

bool DeepLinkHandler::handle(const QString& link, AccountService& account) {
    // The scheme is checked on the text: QUrl lower-cases it.
    if (!link.startsWith(scheme + QLatin1Char(':')))
        return false;
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || !url.hasQuery())
        return false;
    const QUrlQuery query(url);
    const std::optional<QString> token = firstItem(query, QStringLiteral("token"));
    if (!token || token->isEmpty())
        return false;
    if (!account.consumeAuthState(firstItem(query, QStringLiteral("state"))))
        return false;
    // The completion runs on by itself; its outcome reaches observers through the state.
    account.completeSignInFromDeepLink(*token, firstItem(query, QStringLiteral("refreshToken")));
    return true;
}
