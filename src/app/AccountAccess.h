#pragma once

#include "account/KeychainStore.h"

#include <QString>

#include <functional>
#include <optional>

class AccountService;

// What the coordinator reads of the account. The application connects it to the account
// service; both are read at the moment they are needed.
struct AccountAccess {
    // The account service's signed-in user and its access token.
    static AccountAccess of(AccountService& account);

    // The identifier of the user signed in (the account's signed-in or offline state); nothing
    // while nobody is.
    std::function<std::optional<QString>()> signedInUserID = [] {
        return std::optional<QString>();
    };
    // The stored access token; nothing when none is stored.
    std::function<std::optional<QString>()> accessToken = [] {
        return KeychainStore::getKey(KeychainStore::accessTokenAccount);
    };

    // The stored access token while someone is signed in; nothing when nobody is or the token
    // is missing or empty.
    std::optional<QString> usableAccessToken() const {
        if (!signedInUserID())
            return std::nullopt;
        std::optional<QString> token = accessToken();
        if (!token || token->isEmpty())
            return std::nullopt;
        return token;
    }
};
