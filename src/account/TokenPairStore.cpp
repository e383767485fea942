/*
 * Writes the access token first and the refresh token second, keeping nothing in memory. A failed
 * first write returns at once, as there is nothing to undo yet; a failed second one undoes the
 * first.
 */
#include "account/TokenPairStore.h"

#include "account/AccountLog.h"

std::optional<KeychainError> TokenPairStore::store(const QString& token,
                                                   const std::optional<QString>& refreshToken,
                                                   const KeyWriter& write) {
    // Kept as raw bytes and put back with setBlob, so the restore does not depend on `write`,
    // which has just failed.
    const std::optional<QByteArray> previousToken =
        KeychainStore::getBlob(KeychainStore::accessTokenAccount);
    if (auto error = write(token, KeychainStore::accessTokenAccount))
        return error;
    if (!refreshToken || refreshToken->isEmpty()) {
        KeychainStore::remove(KeychainStore::refreshTokenAccount);
        qCInfo(lcAccount, "completeSignIn: no refreshToken in callback — session will end when "
                          "the access token expires");
        return std::nullopt;
    }
    if (auto error = write(*refreshToken, KeychainStore::refreshTokenAccount)) {
        if (previousToken)
            KeychainStore::setBlob(*previousToken, KeychainStore::accessTokenAccount);
        else
            KeychainStore::remove(KeychainStore::accessTokenAccount);
        return error;
    }
    return std::nullopt;
}
