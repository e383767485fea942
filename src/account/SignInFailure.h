#pragma once

#include "account/AccountError.h"
#include "service/MRVAPIError.h"

#include <variant>

// Why a sign-in did not end signed in: an error of the sign-in itself, or the service client's
// error from loading the profile.
class SignInFailure {
public:
    SignInFailure(AccountError error)
        : m_error(std::move(error)) {}
    SignInFailure(MRVAPIError error)
        : m_error(std::move(error)) {}

    [[nodiscard]] const std::variant<AccountError, MRVAPIError>& error() const { return m_error; }
    [[nodiscard]] bool isUserCancelled() const;
    [[nodiscard]] QString message() const;

    bool operator==(const SignInFailure&) const = default;

private:
    std::variant<AccountError, MRVAPIError> m_error;
};
