#include "account/TokenRotation.h"

#include "account/AccountError.h"
#include "account/AccountLog.h"
#include "account/KeychainStore.h"
#include "service/MurvaneAPI.h"

namespace {

MRVAPIError keychainFailure(const KeychainError& error) {
    return MRVAPIError::server(
        0, AccountError(AccountError::Kind::keychainWriteFailed, error.description).message());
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
    if (auto error = TokenPairStore::store(pair.value().token, pair.value().refreshToken, m_write))
        co_return keychainFailure(*error);
    qCInfo(lcAccount, "refreshTokens: rotated token pair");
    co_return pair.value().token;
}
