#pragma once

#include "account/AuthState.h"
#include "account/SessionTokens.h"
#include "account/SignInFailure.h"
#include "account/TokenRotation.h"
#include "account/WebSignInSession.h"
#include "service/APIResult.h"
#include "service/TokenRefreshFlight.h"
#include "service/TokenRefresher.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class MurvaneAPI;
class PromptCatalog;

// The one authority on who is signed in. It runs the web sign-in in the user's browser,
// completes it from the "mrv-desktop:" callback whose state token matches the pending one,
// keeps the token pair and the cached profile in the keyring, rotates the pair when the
// service refuses the access token (one rotation however many requests were refused), checks
// the stored sign-in at launch and signs out locally.
//
// Only a refusal of the token by the service signs out; the service being unreachable leaves a
// returning user `offline` with the cached profile. Every state change that ends or switches a
// user empties the prompt catalogue.
class AccountService : public QObject, public TokenRefresher {
    Q_OBJECT
public:
    // How long a web sign-in waits for the browser's callback before it counts as cancelled.
    static constexpr std::chrono::minutes defaultSignInTimeLimit{10};

    // Installs itself as the client's token refresher (and uninstalls itself when destroyed).
    AccountService(MurvaneAPI& api, PromptCatalog& catalog, QObject* parent = nullptr);
    ~AccountService() override;

    // The instance the application uses, over the shared client and prompt catalogue.
    static AccountService& shared();

    [[nodiscard]] const AuthState& state() const { return m_state; }
    // The prompt catalogue this account fills and empties.
    [[nodiscard]] PromptCatalog& promptCatalog() const { return m_catalog; }

    // Web sign-in: opens the login page in the browser and waits for the callback. Returns no
    // failure when a callback completed the sign-in (the state tells how that ended);
    // otherwise `userCancelled` (cancelSignIn, a newer attempt or the time limit),
    // `couldNotStartSession` (no browser); the state is then `signedOut` (userInitiated).
    QCoro::Task<std::optional<SignInFailure>> signIn();
    // Gives up the pending web sign-in, if any.
    void cancelSignIn();
    [[nodiscard]] bool hasPendingSignIn() const { return m_activeSession != nullptr; }

    // True once for the pending sign-in's state token (which is then used up); false for a
    // missing or different value, or when no sign-in is pending.
    bool consumeAuthState(const std::optional<QString>& state);
    // Ends the pending web sign-in in favour of the callback, then completes the sign-in.
    QCoro::Task<std::optional<SignInFailure>>
    completeSignInFromDeepLink(QString token, std::optional<QString> refreshToken);
    // Stores the pair, loads and caches the profile and signs in. A keyring failure leaves
    // the items as they were before (`keychainWriteFailed`); a failed profile load removes the
    // new pair again and returns the client's error. Either failure signs out with no reason.
    QCoro::Task<std::optional<SignInFailure>> completeSignIn(QString token,
                                                             std::optional<QString> refreshToken);

    // 43 URL-safe base64 characters of 32 secure random bytes.
    static QString makeAuthState();

    // The access token to retry with after the service refused `rejectedToken` (empty: none
    // to compare with). Concurrent callers share one rotation and its outcome.
    QCoro::Task<APIResult<QString>> refreshTokens(QString rejectedToken);
    QCoro::Task<APIResult<QString>> refreshAccessToken(QString rejectedToken) override;

    // The signed-in user's access token, read from the keyring once and then kept in memory;
    // nothing when none is stored.
    [[nodiscard]] std::optional<QString> accessToken() { return m_tokens.accessToken(); }

    // Decides the state at launch from the keyring and "user/me".
    QCoro::Task<void> validateOnLaunch();
    // Reloads the profile while signed in or offline; only a refusal changes anything else.
    QCoro::Task<void> refreshProfile();
    // Local sign-out: the three keyring items and the tokens kept in memory go; nothing is sent
    // to the service.
    void signOut(SignOutReason reason);

    QCoro::Task<APIResult<UserProfile>> loadProfile(QString token);
    // The cached profile; none when missing or undecodable.
    static std::optional<UserProfile> readCachedProfile();
    // Caches the profile; a failure is only logged.
    static void persistProfile(const UserProfile& profile);

    // Receives the account's refine preference whenever a loaded profile carries one.
    void setServerPreferenceHandler(std::function<void(bool)> handler);
    // How the login page is opened (QDesktopServices::openUrl by default).
    void setUrlOpener(WebSignInSession::UrlOpener opener);
    void setSignInTimeLimit(std::chrono::milliseconds limit) { m_signInTimeLimit = limit; }

signals:
    void stateChanged();

private:
    void setState(AuthState state);
    // Waits for the browser: no error when a callback took the sign-in over.
    QCoro::Task<std::optional<AccountError>> runWebSignIn();
    void applyProfile(const UserProfile& profile);

    MurvaneAPI& m_api;
    PromptCatalog& m_catalog;
    AuthState m_state = AuthState::unknown();
    QPointer<WebSignInSession> m_activeSession;
    std::optional<QString> m_pendingAuthState;
    SessionTokens m_tokens;
    TokenRotation m_rotation;
    TokenRefreshFlight m_refreshFlight;
    quint64 m_signInAttempts = 0;
    std::function<void(bool)> m_serverPreferenceHandler;
    WebSignInSession::UrlOpener m_urlOpener;
    std::chrono::milliseconds m_signInTimeLimit = defaultSignInTimeLimit;
};
