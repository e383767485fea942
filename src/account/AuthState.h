#pragma once

#include "account/SignOutReason.h"
#include "account/UserProfile.h"

#include <QString>

#include <optional>

// Who is signed in, as every observer of the account reads it. `signedIn` and `offline` carry
// the profile and count as signed in; the other three cases do not.
class AuthState {
public:
    enum class Kind { signedOut, signedIn, offline, unknown, signingIn };

    static AuthState signedOut(std::optional<SignOutReason> reason);
    static AuthState signedIn(UserProfile profile, bool hasValidated);
    static AuthState offline(UserProfile profile, QString reason);
    static AuthState unknown();
    static AuthState signingIn();

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool isSignedIn() const { return m_profile.has_value(); }
    // The profile of `signedIn` and `offline`.
    [[nodiscard]] const std::optional<UserProfile>& profile() const { return m_profile; }
    // The reason of `signedOut` (absent after a failed sign-in or an undecided launch).
    [[nodiscard]] std::optional<SignOutReason> signOutReason() const { return m_signOutReason; }
    // Whether the service returned the profile of `signedIn` (false: only the cached one).
    [[nodiscard]] bool hasValidated() const { return m_hasValidated; }
    // The error description of `offline`.
    [[nodiscard]] const QString& offlineReason() const { return m_offlineReason; }

    bool operator==(const AuthState&) const = default;

private:
    explicit AuthState(Kind kind)
        : m_kind(kind) {}

    Kind m_kind;
    std::optional<UserProfile> m_profile;
    std::optional<SignOutReason> m_signOutReason;
    bool m_hasValidated = false;
    QString m_offlineReason;
};
