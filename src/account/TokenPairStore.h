#pragma once

#include "account/KeychainStore.h"

#include <QString>

#include <functional>
#include <optional>

// Stores the token pair of a sign-in as one step. Without a refresh token the stored one is
// removed; when the refresh token cannot be written, the access token that was stored before
// is put back, so that the keyring never holds half of a sign-in.
class TokenPairStore {
public:
    using KeyWriter =
        std::function<std::optional<KeychainError>(const QString& text, const QString& account)>;

    // `write` stores one item (KeychainStore::setKey; tests make it fail).
    static std::optional<KeychainError> store(const QString& token,
                                              const std::optional<QString>& refreshToken,
                                              const KeyWriter& write = &KeychainStore::setKey);
};
