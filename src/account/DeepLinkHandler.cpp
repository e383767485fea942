#include "account/DeepLinkHandler.h"

#include "account/AccountService.h"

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

bool DeepLinkHandler::handle(const QUrl& url, AccountService& account) {
    if (!url.isValid() || url.scheme() != scheme || !url.hasQuery())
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
