/*
 * Checks the account's whole life: web sign-in, launch validation, token rotation, profile refresh
 * and sign-out. Each test gets a new test bed, arranges the keyring and the fake service's
 * replies, drives the account, then compares its state with what the keyring holds and which
 * requests were sent. Sign-ins run as detached coroutines whose outcome lands in m_signInResult,
 * so tests wait for it in the event loop. Replies must be queued and tokens expired before the
 * call that is meant to meet them.
 */
#include "account/AccountService.h"
#include "account/DeepLinkHandler.h"
#include "account/KeychainStore.h"
#include "account/SessionTokens.h"
#include "account/TokenRotation.h"
#include "fakes/AccountTestBed.h"
#include "support/TestSupport.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <qcoro/qcorotask.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The three keyring items that make up a stored sign-in; sign-out has to clear them all.
const QString accessAccount = KeychainStore::accessTokenAccount;
const QString refreshAccount = KeychainStore::refreshTokenAccount;
const QString profileAccount = KeychainStore::cachedProfileAccount;

// The user/me reply of the fake service. Its refineTranscript value is what the preference handler
// is expected to receive, hence the lists holding a single false.
QJsonObject ada() {
    return {{QStringLiteral("_id"), QStringLiteral("u-ada")},
            {QStringLiteral("name"), QStringLiteral("Ada")},
            {QStringLiteral("email"), QStringLiteral("ada@example.com")},
            {QStringLiteral("refineTranscript"), false}};
}

// Same id as the service's user but another name, so a comparison can tell the cached profile from
// a freshly loaded one.
UserProfile cachedAda() {
    UserProfile profile;
    profile.id = QStringLiteral("u-ada");
    profile.name = QStringLiteral("Ada (cached)");
    return profile;
}

// Runs a task to its end in the event loop.
template <typename T> T await(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

} // namespace

// Runs against the fake service on loopback and the gnome-keyring of the test session.
class TestAccountService : public QObject {
    Q_OBJECT

    std::unique_ptr<AccountTestBed> m_bed;
    QList<bool> m_serverPreferences;
    // The outer optional is empty while the sign-in runs. Once it has ended, the inner one is
    // empty on success and holds the failure otherwise.
    std::optional<std::optional<SignInFailure>> m_signInResult;

    // Starts a web sign-in and returns the state token of the login page it opened.
    QString beginSignIn() {
        m_signInResult.reset();
        // The test is passed as a parameter because parameters are kept in the coroutine's frame,
        // while captures would be gone with the temporary lambda after the first suspension. The
        // coroutine runs at once up to its first wait, so the login page has been opened by the
        // time the state is read below.
        [](TestAccountService* test) -> QCoro::Task<void> {
            auto signIn = test->m_bed->account.signIn();
            test->m_signInResult = co_await signIn;
        }(this);
        return m_bed->lastLoginState();
    }

    static QString callback(const QString& query) {
        return QStringLiteral("mrv-desktop://auth?") + query;
    }

    // Leaves the keyring as an earlier sign-in would, with access-0 and refresh-0. The keyring
    // setters return an error or nothing, so a negated result means success. Without the cache
    // only the tokens are there, which decides between offline and signed out when the service
    // can't be reached.
    void seedSignIn(bool withCache) {
        QVERIFY(m_bed->storeSignIn());
        if (withCache)
            QVERIFY(!KeychainStore::setBlob(cachedAda().toJson(), profileAccount));
    }

private slots:
    // Qt Test calls this before each test function and each data row, so no row sees the requests,
    // replies or account state of another.
    void init() {
        m_bed = std::make_unique<AccountTestBed>();
        QVERIFY(m_bed->started());
        m_bed->fake.setMe(ada());
        m_serverPreferences.clear();
        // Records each preference the account passes on, so that tests can check both the value
        // and how often it came.
        m_bed->account.setServerPreferenceHandler(
            [this](bool refine) { m_serverPreferences.append(refine); });
    }

    void cleanup() { m_bed.reset(); }

    void stateTokensAreLongUrlSafeAndFresh() {
        const QString first = AccountService::makeAuthState();
        // 43 characters are what 32 bytes take in base64url without padding: 256 bits at 6 bits a
        // character make 42.7, rounded up.
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{43}$")).match(first).hasMatch());
        QVERIFY(first != AccountService::makeAuthState());
    }

    // The full path of a good sign-in: the login page, the link coming back, the profile load, and
    // then the state, keyring, cache and preference that result.
    void signInCompletesFromTheMatchingCallback() {
        const QString state = beginSignIn();
        QCOMPARE(m_bed->account.state(), AuthState::signingIn());
        QCOMPARE(m_bed->openedPages.size(), 1);
        QCOMPARE(m_bed->openedPages[0].path(), QStringLiteral("/login"));
        // Compared as an ordered list, so an extra, missing or reordered query item fails too.
        const QList<std::pair<QString, QString>> items{
            {QStringLiteral("platform"), QStringLiteral("desktop")},
            {QStringLiteral("client"), QStringLiteral("mac")},
            {QStringLiteral("state"), state}};
        QCOMPARE(QUrlQuery(m_bed->openedPages[0]).queryItems(), items);

        const QString url =
            callback(QStringLiteral("token=access-0&state=%1&refreshToken=refresh-0").arg(state));
        QVERIFY(DeepLinkHandler::handle(url, m_bed->account));
        // handle() only accepts the link; the profile is still to be loaded over the network, so
        // the signed-in state comes later in the event loop.
        QTRY_VERIFY(m_bed->account.state().isSignedIn());
        // The expected profile is built from the same JSON the service sends. The last argument is
        // true for a profile the service confirmed; validateOnLaunch() expects false for one taken
        // from the cache.
        QCOMPARE(m_bed->account.state(),
                 AuthState::signedIn(
                     UserProfile::fromMe(*V2Me::fromJson(ada()), m_bed->fake.baseUrl()), true));
        QVERIFY(m_signInResult.has_value());
        // An empty inner optional: the sign-in ended without a failure.
        QCOMPARE(*m_signInResult, std::nullopt);
        QCOMPARE(KeychainStore::getKey(accessAccount), QStringLiteral("access-0"));
        QCOMPARE(KeychainStore::getKey(refreshAccount), QStringLiteral("refresh-0"));
        QCOMPARE(AccountService::readCachedProfile()->id, QStringLiteral("u-ada"));
        QCOMPARE(m_serverPreferences, QList<bool>{false});
        QVERIFY(!m_bed->account.hasPendingSignIn());

        // The state token is used up: the same link opened again changes nothing.
        QVERIFY(!DeepLinkHandler::handle(url, m_bed->account));
        // Still the one load of the first callback, so the repeated link reached neither the
        // account nor the service.
        QCOMPARE(m_bed->fake.requestCount(QStringLiteral("GET"), QStringLiteral("user/me")), 1);
    }

    // Rows with %1 carry the right state, so they can be refused only for their token or scheme;
    // the others fail on a wrong or absent state or have no query at all. Names and schemes must
    // match in case.
    void callbacksThatAreIgnored_data() {
        QTest::addColumn<QString>("url"); // %1: the pending state token
        QTest::newRow("wrong state") << "mrv-desktop://auth?token=t&state=other";
        QTest::newRow("no state") << "mrv-desktop://auth?token=t";
        QTest::newRow("empty state") << "mrv-desktop://auth?token=t&state=";
        QTest::newRow("empty token") << "mrv-desktop://auth?token=&state=%1";
        QTest::newRow("no token") << "mrv-desktop://auth?state=%1&refreshToken=r";
        QTest::newRow("token name in other case") << "mrv-desktop://auth?Token=t&state=%1";
        QTest::newRow("no query") << "mrv-desktop://auth";
        QTest::newRow("other scheme") << "https://app.example/auth?token=t&state=%1";
        QTest::newRow("scheme in other case") << "MRV-DESKTOP://auth?token=t&state=%1";
    }

    // A refused callback leaves the sign-in pending, and one without a token does not use up
    // the state: the right callback still completes it.
    void callbacksThatAreIgnored() {
        QFETCH(QString, url);
        const QString state = beginSignIn();
        // QString::arg() warns when the text has no place marker, so it is applied only to the
        // rows that have one.
        QVERIFY(!DeepLinkHandler::handle(url.contains(QLatin1String("%1")) ? url.arg(state) : url,
                                         m_bed->account));
        QCOMPARE(m_bed->account.state(), AuthState::signingIn());
        QVERIFY(m_bed->account.hasPendingSignIn());
        // Completing with the same state token shows that the refused link did not consume it.
        QVERIFY(DeepLinkHandler::handle(callback(QStringLiteral("token=access-0&state=") + state),
                                        m_bed->account));
        QTRY_VERIFY(m_bed->account.state().isSignedIn());
    }

    void callbackWithoutRefreshToken_data() {
        QTest::addColumn<QString>("extra");
        QTest::newRow("no item") << QString();
        QTest::newRow("empty item") << QStringLiteral("&refreshToken=");
    }

    void callbackWithoutRefreshToken() {
        QFETCH(QString, extra);
        // A refresh token from an earlier sign-in. If it survived, the new access token would be
        // paired with a refresh token that does not belong to it.
        QVERIFY(!KeychainStore::setKey(QStringLiteral("old-refresh"), refreshAccount));
        const QString state = beginSignIn();
        QVERIFY(DeepLinkHandler::handle(
            callback(QStringLiteral("token=access-0&state=") + state + extra), m_bed->account));
        QTRY_VERIFY(m_bed->account.state().isSignedIn());
        QCOMPARE(KeychainStore::getKey(accessAccount), QStringLiteral("access-0"));
        // An absent and an empty refreshToken both mean none, and the old one is removed rather
        // than kept.
        QCOMPARE(KeychainStore::getKey(refreshAccount), std::nullopt);
    }

    void signInEndsCancelled_data() {
        QTest::addColumn<int>("how"); // 0 cancel, 1 time limit, 2 a newer attempt
        QTest::newRow("cancel") << 0;
        QTest::newRow("time limit") << 1;
        QTest::newRow("newer attempt") << 2;
    }

    // The three ways a waiting sign-in can end without a callback give the same failure, and none
    // of them touches the stored tokens or profile.
    void signInEndsCancelled() {
        QFETCH(int, how);
        seedSignIn(true); // an earlier sign-in stays untouched
        // The limit is set before the sign-in starts so that it applies to it, and is short so
        // that the row ends quickly.
        if (how == 1)
            m_bed->account.setSignInTimeLimit(50ms);
        const QString state = beginSignIn();
        if (how == 0)
            m_bed->account.cancelSignIn();
        // Starting a second sign-in ends the first one. The second is never completed here and
        // stays pending until the test bed is destroyed.
        if (how == 2) {
            [](AccountService& account) -> QCoro::Task<void> {
                auto newer = account.signIn();
                co_await newer;
            }(m_bed->account);
        }
        QTRY_VERIFY(m_signInResult.has_value());
        QVERIFY(m_signInResult->has_value());
        QVERIFY((*m_signInResult)->isUserCancelled());
        QCOMPARE((*m_signInResult)->message(), QStringLiteral("Sign-in was cancelled."));
        // After a newer attempt the account is still signing in on that attempt's behalf, so these
        // two checks hold only for the other rows.
        if (how != 2) {
            QCOMPARE(m_bed->account.state(), AuthState::signedOut(SignOutReason::userInitiated));
            QVERIFY(!m_bed->account.hasPendingSignIn());
        }
        // The state token of the ended sign-in is refused, also while a newer attempt with its own
        // token is pending.
        QVERIFY(!DeepLinkHandler::handle(callback(QStringLiteral("token=x&state=") + state),
                                         m_bed->account));
        // The account reports signed out in two of the rows, yet the earlier tokens stay in the
        // keyring: cancelling is not a sign-out.
        QCOMPARE(KeychainStore::getKey(accessAccount), QStringLiteral("access-0"));
        QVERIFY(AccountService::readCachedProfile().has_value());
    }

    // With no page opened there is nothing to wait for, so the result is there as soon as
    // beginSignIn() returns and is checked without the event loop.
    void noBrowserCannotStart() {
        m_bed->browserWorks = false;
        beginSignIn();
        QVERIFY(m_signInResult.has_value() && m_signInResult->has_value());
        QCOMPARE((*m_signInResult)->message(), QStringLiteral("Couldn't open the sign-in window."));
        QCOMPARE(m_bed->account.state(), AuthState::signedOut(SignOutReason::userInitiated));
        QVERIFY(!m_bed->account.hasPendingSignIn());
    }

    // Calls completeSignIn() directly, without a link, so only the profile load is at stake. The
    // queued 500 answers that load; the tokens must then be gone again, or the next launch would
    // find a sign-in that never succeeded.
    void failedProfileLoadRemovesTheNewTokens() {
        m_bed->fake.queueReply(QStringLiteral("GET"), QStringLiteral("user/me"),
                               FakeReply::json({}, 500));
        const auto failure = await(
            m_bed->account.completeSignIn(QStringLiteral("access-0"), QStringLiteral("refresh-0")));
        QVERIFY(failure.has_value());
        QVERIFY(std::holds_alternative<MRVAPIError>(failure->error()));
        QCOMPARE(std::get<MRVAPIError>(failure->error()).status(), 500);
        // The state has no sign-out reason, unlike a cancelled sign-in, which counts as the user's
        // own choice.
        QCOMPARE(m_bed->account.state(), AuthState::signedOut(std::nullopt));
        QCOMPARE(KeychainStore::getKey(accessAccount), std::nullopt);
        QCOMPARE(KeychainStore::getKey(refreshAccount), std::nullopt);
    }

    // Without a usable keyring the sign-in fails with the keyring's message before anything
    // is sent, and what an earlier sign-in stored stays as it was.
    void keyringFailureLeavesNoHalfWrittenSignIn() {
        // This function runs in two processes. The parent stores a sign-in and starts the same
        // test in a child that has no secret service; the child takes this branch and returns
        // before the parent's steps.
        if (TestSupport::isChildWithoutSecretService()) {
            const auto failure = await(m_bed->account.completeSignIn(QStringLiteral("access-0"),
                                                                     QStringLiteral("refresh-0")));
            QVERIFY(failure.has_value());
            QVERIFY(std::holds_alternative<AccountError>(failure->error()));
            QCOMPARE(std::get<AccountError>(failure->error()).kind(),
                     AccountError::Kind::keychainWriteFailed);
            QVERIFY(failure->message().startsWith(
                QStringLiteral("Couldn't save your sign-in token: ")));
            QCOMPARE(m_bed->account.state(), AuthState::signedOut(std::nullopt));
            // No request at all shows that the tokens are saved before the profile is asked for,
            // so a keyring failure ends the sign-in early.
            QCOMPARE(m_bed->fake.requestCount(QStringLiteral("GET"), QStringLiteral("user/me")), 0);
            return;
        }
        // Stored before the child runs, so that the checks after it can tell whether the failed
        // sign-in changed anything.
        seedSignIn(true);
        QVERIFY(TestSupport::runWithoutSecretService(
            QStringLiteral("keyringFailureLeavesNoHalfWrittenSignIn")));
        QCOMPARE(KeychainStore::getKey(accessAccount), QStringLiteral("access-0"));
        QCOMPARE(KeychainStore::getKey(refreshAccount), QStringLiteral("refresh-0"));
        QCOMPARE(AccountService::readCachedProfile(), std::optional<UserProfile>(cachedAda()));
    }

    void refusedRefreshTokenWriteKeepsTheEarlierPair_data() {
        QTest::addColumn<bool>("earlierSignIn");
        QTest::addColumn<bool>("rotating");
        QTest::newRow("sign-in over an earlier one") << true << false;
        QTest::newRow("first sign-in") << false << false;
        QTest::newRow("rotation") << true << true;
    }

    // When the keyring takes the access token but refuses the refresh token, the access token
    // stored before comes back (or the new one goes): never half of a pair.
    void refusedRefreshTokenWriteKeepsTheEarlierPair() {
        QFETCH(bool, earlierSignIn);
        QFETCH(bool, rotating);
        if (earlierSignIn)
            QVERIFY(m_bed->storeSignIn());
        // Stands in for the keyring's writer: it passes the access token through to the real
        // keyring and refuses the refresh token, so the failure falls between the two writes.
        const auto refuseRefreshToken = [](const QString& text, const QString& account) {
            if (account == refreshAccount)
                return std::optional<KeychainError>(
                    KeychainError{KeychainError::Code::unhandled, 4, QStringLiteral("locked")});
            return KeychainStore::setKey(text, account);
        };
        SessionTokens tokens(refuseRefreshToken);
        if (rotating) {
            // The service accepts the refresh and hands out a new pair, so the only thing that can
            // fail in this row is saving it.
            m_bed->fake.expireAccessToken();
            TokenRotation rotation(m_bed->api, tokens);
            const APIResult<QString> rotated =
                await(rotation.refreshAccessToken(QStringLiteral("access-0")));
            QVERIFY(!rotated.ok());
            // The refusal came from the keyring and not from an HTTP reply, so the error carries
            // status 0.
            QCOMPARE(rotated.error().status(), 0);
        } else {
            // store() returns the error, so a value here means that the write failed as intended.
            QVERIFY(tokens.store(QStringLiteral("access-new"), QStringLiteral("refresh-new"))
                        .has_value());
        }
        // What must be left afterwards: the earlier pair where there was one, otherwise nothing,
        // not even the access token that was written for a moment.
        const auto expected = [&](const char* value) {
            return earlierSignIn ? std::optional<QString>(QString::fromLatin1(value))
                                 : std::nullopt;
        };
        QCOMPARE(KeychainStore::getKey(accessAccount), expected("access-0"));
        QCOMPARE(KeychainStore::getKey(refreshAccount), expected("refresh-0"));
        // The copy that SessionTokens answers from has to agree with the keyring, or callers would
        // use a token that was rolled back.
        QCOMPARE(tokens.accessToken(), expected("access-0"));
        QCOMPARE(tokens.refreshToken(), expected("refresh-0"));
    }

    // Pairs what the keyring holds with how the service behaves. Only a refused refresh token
    // deletes stored tokens; other failures keep them and end offline with a cached profile, or
    // signed out without one.
    void validateOnLaunch_data() {
        QTest::addColumn<bool>("token");
        QTest::addColumn<bool>("cache");
        // up, down, 403, not-json, refused, rotated, refresh-500, down+corrupt-cache
        QTest::addColumn<QString>("service");
        QTest::addColumn<int>("kind"); // the AuthState::Kind expected
        QTest::addColumn<bool>("tokensKept");
        using K = AuthState::Kind;
        QTest::newRow("fresh install") << false << false << "up" << int(K::signedOut) << false;
        QTest::newRow("service up") << true << false << "up" << int(K::signedIn) << true;
        QTest::newRow("down, cached profile") << true << true << "down" << int(K::offline) << true;
        QTest::newRow("down, no cache") << true << false << "down" << int(K::signedOut) << true;
        QTest::newRow("403 is not a refusal") << true << true << "403" << int(K::offline) << true;
        QTest::newRow("token refused") << true << true << "refused" << int(K::signedOut) << false;
        QTest::newRow("rotated once") << true << true << "rotated" << int(K::signedIn) << true;
        QTest::newRow("refresh fails on the server")
            << true << true << "refresh-500" << int(K::offline) << true;
        QTest::newRow("reply of the wrong shape")
            << true << true << "not-json" << int(K::offline) << true;
        QTest::newRow("down, undecodable cache")
            << true << false << "down+corrupt-cache" << int(K::signedOut) << true;
    }

    void validateOnLaunch() {
        QFETCH(bool, token);
        QFETCH(bool, cache);
        QFETCH(QString, service);
        QFETCH(int, kind);
        QFETCH(bool, tokensKept);
        if (token)
            seedSignIn(cache);
        // Matches both "down" and "down+corrupt-cache"; the second also gets its broken profile
        // below.
        if (service.startsWith(QLatin1String("down")))
            m_bed->fake.stop();
        // The blob exists but can't be decoded. The row has `cache` false because the outcome must
        // be the same as with no cached profile.
        if (service.endsWith(QLatin1String("corrupt-cache")))
            QVERIFY(!KeychainStore::setBlob("{not json", profileAccount));
        // Status 200 with a body that is not JSON: the request succeeds but the reply is unusable,
        // which must not count as a refused token.
        if (service == QLatin1String("not-json"))
            m_bed->fake.queueReply(QStringLiteral("GET"), QStringLiteral("user/me"),
                                   FakeReply::raw("<html>oops</html>", 200));
        if (service == QLatin1String("403"))
            m_bed->fake.queueReply(QStringLiteral("GET"), QStringLiteral("user/me"),
                                   FakeReply::json({}, 403));
        // The access token is refused and so is the stored refresh token, since the service now
        // expects another one. Nothing is left to sign in with.
        if (service == QLatin1String("refused")) {
            m_bed->fake.expireAccessToken();
            m_bed->fake.setRefreshToken(QStringLiteral("another"));
        }
        // Only the access token is refused, so the stored refresh token still buys a new pair and
        // the load is repeated with it.
        if (service == QLatin1String("rotated"))
            m_bed->fake.expireAccessToken();
        // The refresh itself fails with a server error. That says nothing about the refresh token,
        // so the tokens stay for a later try.
        if (service == QLatin1String("refresh-500")) {
            m_bed->fake.expireAccessToken();
            m_bed->fake.queueReply(QStringLiteral("POST"), QStringLiteral("auth/refresh"),
                                   FakeReply::json({}, 500));
        }

        // Connected after the setup and before the launch check, so that the states passed through
        // on the way are recorded and not just the final one.
        QList<AuthState> states;
        connect(&m_bed->account, &AccountService::stateChanged, this,
                [&] { states.append(m_bed->account.state()); });
        await(m_bed->account.validateOnLaunch());

        const AuthState& state = m_bed->account.state();
        QCOMPARE(int(state.kind()), kind);
        // The cached profile is shown first, not yet validated, so the user is signed in at once
        // while the service is still being asked.
        if (cache && token)
            QCOMPARE(states.first(), AuthState::signedIn(cachedAda(), false));
        QCOMPARE(KeychainStore::getKey(accessAccount).has_value(), tokensKept);
        // A confirmed profile replaces the cache, ready for a launch without a connection.
        if (service == QLatin1String("up") && token) {
            QVERIFY(state.hasValidated());
            QCOMPARE(AccountService::readCachedProfile(), state.profile());
            QCOMPARE(m_serverPreferences, QList<bool>{false});
        }
        if (!token)
            QCOMPARE(state.signOutReason(), SignOutReason::freshInstall);
        // Without a token there is nothing to validate, so the service is not contacted.
        if (!token)
            QVERIFY(m_bed->fake.requests().isEmpty());
        // Being unreachable is no verdict on the sign-in, so the signed-out state gives no reason.
        if (service.startsWith(QLatin1String("down")) && !cache)
            QCOMPARE(state.signOutReason(), std::nullopt);
        if (state.kind() == AuthState::Kind::offline) {
            QCOMPARE(state.profile(), std::optional<UserProfile>(cachedAda()));
            QVERIFY(!state.offlineReason().isEmpty());
            // The reason quotes the body received, which makes a wrong reply recognisable from the
            // message alone.
            if (service == QLatin1String("not-json"))
                QVERIFY(state.offlineReason().contains(QStringLiteral("body=<html>oops</html>")));
        }
        // A refusal also removes the refresh token and the cached profile; the access token is
        // covered by `tokensKept` above.
        if (service == QLatin1String("refused")) {
            QCOMPARE(state.signOutReason(), SignOutReason::tokenExpired);
            QCOMPARE(KeychainStore::getBlob(refreshAccount), std::nullopt);
            QCOMPARE(KeychainStore::getBlob(profileAccount), std::nullopt);
        }
        // The keyring must hold the pair the service now accepts. The last check makes sure that a
        // rotation took place, since an unchanged pair would also match.
        if (service == QLatin1String("rotated")) {
            QVERIFY(state.hasValidated());
            QCOMPARE(KeychainStore::getKey(accessAccount), m_bed->fake.accessToken());
            QCOMPARE(KeychainStore::getKey(refreshAccount), m_bed->fake.refreshToken());
            QVERIFY(m_bed->fake.accessToken() != QLatin1String("access-0"));
        }
    }

    // Requests refused together share one rotation; direct callers join it too, and a late
    // caller with the old token gets the stored new one without a request.
    void concurrentRefusalsShareOneRotation() {
        seedSignIn(false);
        m_bed->fake.expireAccessToken();
        int done = 0;
        QList<APIResult<V2Me>> replies;
        QList<APIResult<QString>> direct;
        for (int i = 0; i < 3; ++i) {
            // The lists and the counter are locals passed by reference to detached coroutines, so
            // the test must not return before they have all finished; waiting for `done` sees to
            // that.
            [](TestAccountService* test, auto& out, int& count) -> QCoro::Task<void> {
                auto request = test->m_bed->api.getEnvelope<V2Me>(QStringLiteral("access-0"),
                                                                  QStringLiteral("user/me"));
                out.append(co_await request);
                ++count;
            }(this, replies, done);
            [](AccountService& account, auto& out, int& count) -> QCoro::Task<void> {
                auto refresh = account.refreshTokens(QStringLiteral("access-0"));
                out.append(co_await refresh);
                ++count;
            }(m_bed->account, direct, done);
        }
        // Three profile requests and three direct refreshes make six.
        QTRY_COMPARE(done, 6);
        QCOMPARE(m_bed->fake.requestCount(QStringLiteral("POST"), QStringLiteral("auth/refresh")),
                 1);
        const QString rotated = m_bed->fake.accessToken();
        for (const auto& reply : replies)
            QVERIFY(reply.ok());
        for (const auto& token : direct)
            QCOMPARE(token.value(), rotated);
        // Counts the loads sent with the new token: each of the three refused requests is repeated
        // once with it.
        int retried = 0;
        for (const auto& request :
             m_bed->fake.requests(QStringLiteral("GET"), QStringLiteral("user/me")))
            retried += request.header("authorization") == "Bearer " + rotated.toUtf8() ? 1 : 0;
        QCOMPARE(retried, 3);
        QCOMPARE(KeychainStore::getKey(refreshAccount), m_bed->fake.refreshToken());

        // The token passed in is no longer the stored one, so the account can tell that a rotation
        // has already happened and answers with its result.
        const APIResult<QString> late =
            await(m_bed->account.refreshTokens(QStringLiteral("access-0")));
        QCOMPARE(late.value(), rotated);
        QCOMPARE(m_bed->fake.requestCount(QStringLiteral("POST"), QStringLiteral("auth/refresh")),
                 1);

        // After a sign-out there is no refresh token to use, so even the token that was valid a
        // moment ago gets an unauthorized error.
        m_bed->account.signOut(SignOutReason::userInitiated);
        const APIResult<QString> none = await(m_bed->account.refreshTokens(rotated));
        QCOMPARE(none.error().kind(), MRVAPIError::Kind::unauthorized);
    }

    // Once read, the signed-in user's tokens stay in memory: a keyring that then finds nothing
    // (locked, or too slow to answer) stops no call and does not sign the user out, and a
    // rotation is still written through to it.
    void theTokensAreReadFromTheKeyringOnce() {
        seedSignIn(true);
        // This validation is what brings the tokens into memory. The removals below go straight to
        // the keyring, behind the account's back.
        await(m_bed->account.validateOnLaunch());
        QVERIFY(m_bed->account.state().hasValidated());
        KeychainStore::remove(accessAccount);
        KeychainStore::remove(refreshAccount);
        m_bed->fake.expireAccessToken();

        await(m_bed->account.refreshProfile());

        const QList<RecordedRequest> loads =
            m_bed->fake.requests(QStringLiteral("GET"), QStringLiteral("user/me"));
        // The loads are the launch validation, the refresh refused with access-0, and its repeat
        // after the rotation. The second one carries a token that the keyring no longer had.
        QCOMPARE(loads.size(), 3);
        QCOMPARE(loads[1].header("authorization"), QByteArray("Bearer access-0"));
        QCOMPARE(m_bed->account.state().kind(), AuthState::Kind::signedIn);
        // The new pair is back in the keyring although both items had been removed.
        QCOMPARE(KeychainStore::getKey(accessAccount), m_bed->fake.accessToken());
        QCOMPARE(KeychainStore::getKey(refreshAccount), m_bed->fake.refreshToken());
    }

    void signOutClearsTheThreeItems() {
        seedSignIn(true);
        await(m_bed->account.validateOnLaunch());
        QVERIFY(m_bed->account.state().isSignedIn());
        // Puts one prompt in the catalog, so that finding it empty after the sign-out means
        // something.
        m_bed->catalog.merge(
            {*V2Prompt::fromJson(QJsonObject{{QStringLiteral("_id"), QStringLiteral("p")},
                                             {QStringLiteral("title"), QStringLiteral("P")},
                                             {QStringLiteral("isFavourite"), false},
                                             {QStringLiteral("isCustom"), false}})});
        // Drops the requests of the launch validation; the empty list checked below then shows
        // that signing out sends nothing.
        m_bed->fake.clearRequests();
        m_bed->account.signOut(SignOutReason::userInitiated);
        QCOMPARE(m_bed->account.state(), AuthState::signedOut(SignOutReason::userInitiated));
        for (const QString& account : {accessAccount, refreshAccount, profileAccount})
            QCOMPARE(KeychainStore::getBlob(account), std::nullopt);
        QVERIFY(m_bed->catalog.byID().isEmpty());
        QVERIFY(m_bed->fake.requests().isEmpty());

        // Created after the first sign-out, so it sees only the next two. Changing the reason
        // counts as one change, repeating it as none.
        QSignalSpy changes(&m_bed->account, &AccountService::stateChanged);
        m_bed->account.signOut(SignOutReason::tokenExpired); // nothing stored: still fine
        QCOMPARE(m_bed->account.state(), AuthState::signedOut(SignOutReason::tokenExpired));
        m_bed->account.signOut(SignOutReason::tokenExpired); // the same state wakes nobody
        QCOMPARE(changes.count(), 1);
    }

    // Walks one account through the outcomes of a refresh: nothing to refresh, still offline, back
    // online, and refused.
    void refreshProfile() {
        await(m_bed->account.refreshProfile()); // unknown: nothing is sent
        QVERIFY(m_bed->fake.requests().isEmpty());

        seedSignIn(true);
        // A queued reply answers one request, so the launch check and the first refresh each need
        // a 502 of their own. The refresh after them finds none queued and gets the normal
        // profile, which brings the account back from offline.
        m_bed->fake.queueReply(QStringLiteral("GET"), QStringLiteral("user/me"),
                               FakeReply::json({}, 502));
        await(m_bed->account.validateOnLaunch());
        QCOMPARE(m_bed->account.state().kind(), AuthState::Kind::offline);
        m_bed->fake.queueReply(QStringLiteral("GET"), QStringLiteral("user/me"),
                               FakeReply::json({}, 502));
        await(m_bed->account.refreshProfile());
        QCOMPARE(m_bed->account.state().kind(), AuthState::Kind::offline);
        await(m_bed->account.refreshProfile());
        QCOMPARE(m_bed->account.state().kind(), AuthState::Kind::signedIn);
        QVERIFY(m_bed->account.state().hasValidated());

        // With both tokens refused, a refresh signs the user out just as a launch does.
        m_bed->fake.expireAccessToken();
        m_bed->fake.setRefreshToken(QStringLiteral("another"));
        await(m_bed->account.refreshProfile());
        QCOMPARE(m_bed->account.state(), AuthState::signedOut(SignOutReason::tokenExpired));
    }
};

// Runs the tests with a QCoreApplication, which gives them an event loop without needing a
// display. The moc include after it is required because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TestAccountService)
#include "tst_AccountService.moc"
