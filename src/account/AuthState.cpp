/*
 * Builds account states through factories over a private constructor that takes only the kind.
 * Each factory fills the fields its kind carries and leaves the others at their defaults, so two
 * states built from equal arguments compare equal.
 */
#include "account/AuthState.h"

AuthState AuthState::signedOut(std::optional<SignOutReason> reason) {
    AuthState state(Kind::signedOut);
    state.m_signOutReason = reason;
    return state;
}

AuthState AuthState::signedIn(UserProfile profile, bool hasValidated) {
    AuthState state(Kind::signedIn);
    state.m_profile = std::move(profile);
    state.m_hasValidated = hasValidated;
    return state;
}

AuthState AuthState::offline(UserProfile profile, QString reason) {
    AuthState state(Kind::offline);
    state.m_profile = std::move(profile);
    state.m_offlineReason = std::move(reason);
    return state;
}

AuthState AuthState::unknown() {
    return AuthState(Kind::unknown);
}

AuthState AuthState::signingIn() {
    return AuthState(Kind::signingIn);
}
