#include "account/TokenRotation.h"

#include "account/AccountError.h"
#include "account/AccountLog.h"
#include "account/KeychainStore.h"
#include "service/MurvaneAPI.h"

namespace {

std::optional<MRVAPIError> write(const QString& value, const QString& account) {
    const std::optional<KeychainError> error = KeychainStore::setKey(value, account);
    if (!error)
        return std::nullopt;
    return MRVAPIError::server(
        0, AccountError(AccountError::Kind::keychainWriteFailed, error->description).message());
}

} // namespace

QCoro::Task<APIResult<QString>> TokenRotation::refreshAccessToken(QString rejectedToken) {
    if (!rejectedToken.isEmpty()) {
        const std::optional<QString> stored =
            KeychainStore::getKey(KeychainStore::accessTokenAccount);
        if (stored && !stored->isEmpty() && *stored != rejectedToken)
            co_return *stored;
    }
    const std::optional<QString> refreshToken =
        KeychainStore::getKey(KeychainStore::refreshTokenAccount);
    if (!refreshToken || refreshToken->isEmpty()) {
        qCInfo(lcAccount, "refreshTokens: no refresh token stored");
        co_return MRVAPIError::unauthorized();
    }
    auto request = m_api.refreshToken(*refreshToken);
    const APIResult<TokenPair> pair = co_await request;
    if (!pair.ok())
        co_return pair.error();
    if (auto error = write(pair.value().token, KeychainStore::accessTokenAccount))
        co_return *error;
    if (auto error = write(pair.value().refreshToken, KeychainStore::refreshTokenAccount))
        co_return *error;
    qCInfo(lcAccount, "refreshTokens: rotated token pair");
    co_return pair.value().token;
}
