/*
 * Moves the account between its states, with setState() as the one place that assigns a new one.
 * signIn() waits in runWebSignIn() while the browser's callback must first pass consumeAuthState()
 * and then enter completeSignInFromDeepLink(), which does not check the state token itself. The
 * launch check, a completed sign-in and a profile reload share loadProfile() and, on success,
 * applyProfile(). Coroutines suspend here, so runWebSignIn() clears m_activeSession and
 * m_pendingAuthState afterwards only if they are still its own.
 */
#include "account/AccountService.h"

#include "account/AccountLog.h"
#include "account/KeychainStore.h"
#include "account/PromptCatalog.h"
#include "core/SignalWait.h"
#include "service/MurvaneAPI.h"

#include <QDesktopServices>
#include <QRandomGenerator>

#include <array>

namespace {

std::optional<QString> userID(const AuthState& state) {
    if (!state.profile())
        return std::nullopt;
    return state.profile()->id;
}

} // namespace

// m_rotation keeps working on m_tokens, so m_tokens must stay declared before it in the class:
// members are built in declaration order.
AccountService::AccountService(MurvaneAPI& api, PromptCatalog& catalog, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_catalog(catalog)
    , m_rotation(api, m_tokens)
    , m_urlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    m_api.setTokenRefresher(this);
}

AccountService::~AccountService() {
    // Another refresher may have been installed since, and that one must stay.
    if (m_api.tokenRefresher() == this)
        m_api.setTokenRefresher(nullptr);
}

AccountService& AccountService::shared() {
    // Allocated once and not deleted here, so the destructor does not run during static teardown
    // at exit.
    static AccountService* instance =
        new AccountService(MurvaneAPI::shared(), PromptCatalog::shared());
    return *instance;
}

void AccountService::setState(AuthState state) {
    // An equal state emits nothing, so observers hear of real changes only.
    if (state == m_state)
        return;
    // Read before m_state is overwritten. From user A to user B, or to a state without a profile
    // such as signingIn, the ids differ and the catalogue is emptied; from A unvalidated to A
    // validated they match and it stays. The reset comes before the signal, so slots never see the
    // former user's formats.
    const std::optional<QString> previousUser = userID(m_state);
    m_state = std::move(state);
    if (previousUser && previousUser != userID(m_state))
        m_catalog.reset();
    emit stateChanged();
}

void AccountService::setServerPreferenceHandler(std::function<void(bool)> handler) {
    m_serverPreferenceHandler = std::move(handler);
}

void AccountService::setUrlOpener(WebSignInSession::UrlOpener opener) {
    m_urlOpener = std::move(opener);
}

// --- Web sign-in -----------------------------------------------------------------------------

QString AccountService::makeAuthState() {
    // Eight 32-bit words give 32 bytes; Base64 makes 44 characters of them, the last a padding "="
    // that is left out, hence 43.
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()),
                           static_cast<qsizetype>(sizeof(words)));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QCoro::Task<std::optional<SignInFailure>> AccountService::signIn() {
    // A newer attempt replaces a pending one; the older attempt ends as cancelled and leaves
    // the state to the newer one.
    cancelSignIn();
    // Each attempt remembers its own number. If attempt 2 starts while attempt 1 waits, attempt 1
    // resumes with 1 against 2 and leaves the state alone.
    const quint64 attempt = ++m_signInAttempts;
    setState(AuthState::signingIn());
    auto web = runWebSignIn();
    const std::optional<AccountError> error = co_await web;
    if (!error)
        co_return std::nullopt; // the callback's completion decides the state
    if (attempt == m_signInAttempts)
        setState(AuthState::signedOut(SignOutReason::userInitiated));
    co_return SignInFailure(*error);
}

QCoro::Task<std::optional<AccountError>> AccountService::runWebSignIn() {
    const QString authState = makeAuthState();
    // Set before the browser opens, so that even a very quick callback finds a value to match.
    m_pendingAuthState = authState;
    auto* session = new WebSignInSession(m_urlOpener, m_signInTimeLimit, this);
    if (!session->start(MRVEndpoints::oauthLandingURL(authState))) {
        delete session;
        m_pendingAuthState.reset();
        qCWarning(lcAccount, "signIn: no browser could open the sign-in page");
        co_return AccountError(AccountError::Kind::couldNotStartSession);
    }
    m_activeSession = session;
    SignalWait finished(session, &WebSignInSession::finished);
    // A wait that ends without a value counts as a cancellation.
    const AccountError error =
        (co_await finished).value_or(AccountError(AccountError::Kind::userCancelled));
    // A newer attempt may have put its own session and state token here during the wait; clearing
    // them unconditionally would make its callback fail.
    if (m_activeSession == session)
        m_activeSession = nullptr;
    if (m_pendingAuthState == authState)
        m_pendingAuthState.reset();
    // Deletion is deferred to the event loop, so the session can still be asked on the next line.
    session->deleteLater();
    if (session->wasHandedOver())
        co_return std::nullopt;
    co_return error;
}

// The members are cleared before cancel() runs, so whatever it triggers already sees no pending
// sign-in. Dropping the state token makes a late callback from the old browser page fail in
// consumeAuthState().
void AccountService::cancelSignIn() {
    if (!m_activeSession)
        return;
    WebSignInSession* session = m_activeSession;
    m_activeSession = nullptr;
    m_pendingAuthState.reset();
    session->cancel();
}

bool AccountService::consumeAuthState(const std::optional<QString>& state) {
    // Both values must be present, so a callback without a state does not match an absent pending
    // one. A wrong value leaves the pending token in place, and the genuine callback can still
    // arrive.
    if (m_pendingAuthState && state && *m_pendingAuthState == *state) {
        m_pendingAuthState.reset();
        return true;
    }
    qCInfo(lcAccount, "consumeAuthState: rejecting sign-in callback without a matching state");
    return false;
}

QCoro::Task<std::optional<SignInFailure>>
AccountService::completeSignInFromDeepLink(QString token, std::optional<QString> refreshToken) {
    if (m_activeSession) {
        // Handing over instead of cancelling lets runWebSignIn() return no error, so the waiting
        // signIn() does not set signedOut over the result of this completion.
        WebSignInSession* session = m_activeSession;
        m_activeSession = nullptr;
        session->handOver();
    }
    auto completion = completeSignIn(token, refreshToken);
    co_return co_await completion;
}

QCoro::Task<std::optional<SignInFailure>>
AccountService::completeSignIn(QString token, std::optional<QString> refreshToken) {
    // The pair is stored before the profile is requested; a failure of either step ends in
    // signedOut without a reason.
    if (const std::optional<KeychainError> error = m_tokens.store(token, refreshToken)) {
        setState(AuthState::signedOut(std::nullopt));
        qCCritical(lcAccount, "Keychain write failed during sign-in: %s",
                   qUtf8Printable(error->description));
        co_return SignInFailure(
            AccountError(AccountError::Kind::keychainWriteFailed, error->description));
    }
    if (!refreshToken || refreshToken->isEmpty())
        qCInfo(lcAccount, "completeSignIn: no refreshToken in callback — session will end when "
                          "the access token expires");
    auto request = loadProfile(token);
    const APIResult<UserProfile> loaded = co_await request;
    if (!loaded.ok()) {
        m_tokens.clear();
        setState(AuthState::signedOut(std::nullopt));
        qCWarning(lcAccount, "signIn: profile load failed: %s",
                  qUtf8Printable(loaded.error().logText()));
        co_return SignInFailure(loaded.error());
    }
    applyProfile(loaded.value());
    qCInfo(lcAccount, "signIn: signed in as user %s", qUtf8Printable(loaded.value().id));
    co_return std::nullopt;
}

// --- Tokens, validation, profile, sign-out ---------------------------------------------------

QCoro::Task<APIResult<QString>> AccountService::refreshTokens(QString rejectedToken) {
    // Both refresh entry points come through this one flight object, which is what lets their
    // callers share a rotation.
    auto rotation = m_refreshFlight.run(&m_rotation, rejectedToken);
    co_return co_await rotation;
}

QCoro::Task<APIResult<QString>> AccountService::refreshAccessToken(QString rejectedToken) {
    auto refresh = refreshTokens(rejectedToken);
    co_return co_await refresh;
}

QCoro::Task<void> AccountService::validateOnLaunch() {
    const std::optional<QString> token = m_tokens.accessToken();
    if (!token) {
        setState(AuthState::signedOut(SignOutReason::freshInstall));
        co_return;
    }
    // The cached profile is shown at once as signed in but not validated, so a returning user need
    // not wait for the network; the reply then confirms it, signs out or turns it into offline.
    const std::optional<UserProfile> cached = readCachedProfile();
    if (cached)
        setState(AuthState::signedIn(*cached, false));
    auto request = loadProfile(*token);
    const APIResult<UserProfile> loaded = co_await request;
    if (loaded.ok()) {
        applyProfile(loaded.value());
        qCInfo(lcAccount, "validateOnLaunch: signed in as user %s",
               qUtf8Printable(loaded.value().id));
        co_return;
    }
    if (loaded.error().kind() == MRVAPIError::Kind::unauthorized) {
        qCInfo(lcAccount, "validateOnLaunch: token rejected by server — signing out");
        signOut(SignOutReason::tokenExpired);
        co_return;
    }
    // With no profile to show, offline is impossible. The tokens are not cleared, so the next
    // launch can try them again.
    if (!cached) {
        setState(AuthState::signedOut(std::nullopt));
        co_return;
    }
    setState(AuthState::offline(*cached, loaded.error().message()));
    qCInfo(lcAccount, "validateOnLaunch: offline — %s", qUtf8Printable(loaded.error().logText()));
}

QCoro::Task<void> AccountService::refreshProfile() {
    if (!m_state.isSignedIn())
        co_return;
    const std::optional<QString> token = m_tokens.accessToken();
    if (!token)
        co_return;
    auto request = loadProfile(*token);
    const APIResult<UserProfile> loaded = co_await request;
    // This also brings an offline account back to signedIn, since applyProfile() sets that state.
    if (loaded.ok()) {
        applyProfile(loaded.value());
        co_return;
    }
    if (loaded.error().kind() == MRVAPIError::Kind::unauthorized) {
        qCInfo(lcAccount, "refreshProfile: token rejected — signing out");
        signOut(SignOutReason::tokenExpired);
        co_return;
    }
    qCDebug(lcAccount, "refreshProfile: silent fail — %s",
            qUtf8Printable(loaded.error().logText()));
}

// The cache is written and the preference passed on before the state changes, so slots of
// stateChanged() run after both.
void AccountService::applyProfile(const UserProfile& profile) {
    persistProfile(profile);
    // Tests whether the preference is present, not its value: an explicit false is passed on too.
    if (profile.refineTranscript && m_serverPreferenceHandler)
        m_serverPreferenceHandler(*profile.refineTranscript);
    setState(AuthState::signedIn(profile, true));
}

// Passes the client's error through unchanged, because callers sign out on unauthorized but not on
// other kinds.
QCoro::Task<APIResult<UserProfile>> AccountService::loadProfile(QString token) {
    auto request = m_api.getEnvelope<V2Me>(token, QStringLiteral("user/me"));
    const APIResult<V2Me> me = co_await request;
    APIResult<UserProfile> profile =
        me.ok() ? APIResult<UserProfile>(UserProfile::fromMe(me.value(), MRVEndpoints::apiBase()))
                : APIResult<UserProfile>(me.error());
    co_return profile;
}

std::optional<UserProfile> AccountService::readCachedProfile() {
    const std::optional<QByteArray> bytes =
        KeychainStore::getBlob(KeychainStore::cachedProfileAccount);
    if (!bytes)
        return std::nullopt;
    return UserProfile::fromJson(*bytes);
}

void AccountService::persistProfile(const UserProfile& profile) {
    if (auto error = KeychainStore::setBlob(profile.toJson(), KeychainStore::cachedProfileAccount))
        qCCritical(lcAccount, "persistProfile failed: %s", qUtf8Printable(error->description));
}

// The stored items go before the state changes, so slots of stateChanged() run when the cleanup is
// done. setState() empties the catalogue if a profile was present.
void AccountService::signOut(SignOutReason reason) {
    m_tokens.clear();
    KeychainStore::remove(KeychainStore::cachedProfileAccount);
    setState(AuthState::signedOut(reason));
    qCInfo(lcAccount, "signOut: reason=%s", qUtf8Printable(signOutReasonName(reason)));
}
