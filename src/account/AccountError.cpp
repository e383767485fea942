/*
 * Turns the kind of a sign-in error into its message, adding the stored detail for a failed
 * keyring write.
 */
#include "account/AccountError.h"

QString AccountError::message() const {
    switch (m_kind) {
    case Kind::keychainWriteFailed:
        return QStringLiteral("Couldn't save your sign-in token: ") + m_detail;
    case Kind::userCancelled:
        return QStringLiteral("Sign-in was cancelled.");
    case Kind::malformedCallback:
        return QStringLiteral(
            "Sign-in succeeded but the response was malformed. Please try again.");
    case Kind::couldNotStartSession:
        return QStringLiteral("Couldn't open the sign-in window.");
    case Kind::missingPresentationAnchor:
        return QStringLiteral("Couldn't find a window to anchor the sign-in sheet to.");
    case Kind::stateMismatch:
        return QStringLiteral(
            "Sign-in response didn't match this sign-in attempt. Please try again.");
    }
    // Reached only when m_kind holds no listed value; without a default case, compilers can warn
    // about a kind missing above.
    return {};
}
