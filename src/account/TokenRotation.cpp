/*
 * Asks the service for a new pair only when the stored access token gives no answer, and stores
 * that pair before handing out its access token, so the caller never receives a token that the
 * store failed to take.
 */
#include "account/TokenRotation.h"

#include "account/AccountError.h"
#include "account/AccountLog.h"
#include "service/MurvaneAPI.h"

namespace {

MRVAPIError keychainFailure(const KeychainError& error) {
    return MRVAPIError::server(
        0, AccountError(AccountError::Kind::keychainWriteFailed, error.description).message());
}

} // namespace

QCoro::Task<APIResult<QString>> TokenRotation::refreshAccessToken(QString rejectedToken) {
    if (!rejectedToken.isEmpty()) {
        // If the service rejected A while B is stored, B is returned without a request; if A is
        // still the stored token, the rotation goes on.
        const std::optional<QString> stored = m_tokens.accessToken();
        if (stored && *stored != rejectedToken)
            co_return *stored;
    }
    const std::optional<QString> refreshToken = m_tokens.refreshToken();
    if (!refreshToken) {
        qCInfo(lcAccount, "refreshTokens: no refresh token stored");
        co_return MRVAPIError::unauthorized();
    }
    auto request = m_api.refreshToken(*refreshToken);
    const APIResult<TokenPair> pair = co_await request;
    if (!pair.ok())
        co_return pair.error();
    if (auto error = m_tokens.store(pair.value().token, pair.value().refreshToken))
        co_return keychainFailure(*error);
    qCInfo(lcAccount, "refreshTokens: rotated token pair");
    co_return pair.value().token;
}
