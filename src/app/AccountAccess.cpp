/*
 * Wraps the account service in functions that hold it by reference, so the service must outlive
 * every copy of the result.
 */
#include "app/AccountAccess.h"

#include "account/AccountService.h"

AccountAccess AccountAccess::of(AccountService& account) {
    AccountAccess access;
    access.signedInUserID = [&account]() -> std::optional<QString> {
        if (!account.state().isSignedIn())
            return std::nullopt;
        return account.state().profile()->id;
    };
    access.accessToken = [&account] { return account.accessToken(); };
    return access;
}
