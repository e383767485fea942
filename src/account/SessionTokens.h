#pragma once

#include "account/KeychainStore.h"

#include <QString>

#include <functional>
#include <optional>

// The signed-in user's token pair. The pair is read from the keyring once, with the first read
// of the access token, and then kept in memory, so that a slow or locked keyring neither holds
// up every call to the service nor reads as signed out; every change is written through to
// the keyring first, and `clear()` (sign-out) removes both. A token that a read did not find
// is asked for again next time.
class SessionTokens {
public:
    using KeyWriter =
        std::function<std::optional<KeychainError>(const QString& text, const QString& account)>;

    // `write` stores one item (KeychainStore::setKey; tests make it fail).
    explicit SessionTokens(KeyWriter write = &KeychainStore::setKey);

    // The stored token; nothing when none (or an empty one) is stored.
    std::optional<QString> accessToken();
    std::optional<QString> refreshToken();

    // Stores a new pair as one step. Without a refresh token the stored one is removed; when
    // the refresh token cannot be written, the access token stored before is put back, so that
    // neither the keyring nor memory ever holds half of a pair.
    std::optional<KeychainError> store(const QString& token,
                                       const std::optional<QString>& refreshToken);

    // Removes both tokens from the keyring and from memory.
    void clear();

private:
    // A token as far as it is known: `known` once read or written.
    struct Item {
        QString account;
        bool known = false;
        std::optional<QString> value;
    };
    static std::optional<QString> read(Item& item);
    static void remember(Item& item, const std::optional<QString>& value);

    KeyWriter m_write;
    Item m_access{KeychainStore::accessTokenAccount, false, std::nullopt};
    Item m_refresh{KeychainStore::refreshTokenAccount, false, std::nullopt};
};
