/*
 * Both answers come from whichever of the two errors the variant holds, and only an account error
 * can count as cancelled.
 */
#include "account/SignInFailure.h"

bool SignInFailure::isUserCancelled() const {
    const auto* account = std::get_if<AccountError>(&m_error);
    return account && account->kind() == AccountError::Kind::userCancelled;
}

QString SignInFailure::message() const {
    return std::visit([](const auto& error) { return error.message(); }, m_error);
}
