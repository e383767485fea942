/*
 * Runs the refine setting, the account and a fake service together and watches which PUT requests
 * to user/config come out. A sign-in brings the account's preference down into the setting, and a
 * change made through the setter goes up as a push. Each test gets a new bed, settings store and
 * sync from init(), so request counts start at zero. The cases cover both directions, the
 * signed-out state, and a failed push that must be repeated without losing the local choice.
 */
#include "app/AppSettings.h"
#include "app/RefinePreferenceSync.h"
#include "core/UserDefaults.h"
#include "fakes/AccountTestBed.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The refine setting against the account: the fake service on loopback and the test keyring.
class TestRefinePreferenceSync : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<AccountTestBed> m_bed;
    std::unique_ptr<UserDefaults> m_defaults;
    // Built on *m_defaults by reference, so it is declared after the store and must be destroyed
    // before it.
    std::unique_ptr<AppSettings> m_settings;

    // Counts the pushes that reached the fake service since init() made the current bed.
    int pushes() const {
        return m_bed->fake.requestCount(QStringLiteral("PUT"), QStringLiteral("user/config"));
    }

    void signInWithPreference(bool refine) {
        QVERIFY(m_bed->storeSignIn());
        // The profile has to be in place before validateOnLaunch(), which is the step that brings
        // the preference to the client.
        m_bed->fake.setMe({{QStringLiteral("_id"), QStringLiteral("u1")},
                           {QStringLiteral("refineTranscript"), refine}});
        QCoro::waitFor(m_bed->account.validateOnLaunch());
        QVERIFY(m_bed->account.state().isSignedIn());
    }

private slots:
    void init() {
        m_bed = std::make_unique<AccountTestBed>();
        QVERIFY(m_bed->started());
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("Murvane.conf")));
        m_settings = std::make_unique<AppSettings>(*m_defaults);
        // Every test starts from true, so an account preference of false shows up as a visible
        // change.
        m_settings->setRefineWithLLM(true);
        RefinePreferenceSync::install(*m_settings, m_bed->account, m_bed->api);
    }

    // Tears down in reverse order of building, since the settings refer to the store. The
    // directory outlives the single test, so the file is removed to keep a saved value from
    // leaking into the next one.
    void cleanup() {
        m_settings.reset();
        m_defaults.reset();
        m_bed.reset();
        QFile::remove(m_dir.filePath(QStringLiteral("Murvane.conf")));
    }

    // The account's preference overwrites the setting and is not sent back; the user's own
    // changes (also an unchanged value) are sent.
    void serverPreferenceAppliesAndUserChangesPush() {
        signInWithPreference(false);
        QCOMPARE(m_settings->refineWithLLM(), false);
        // Draining before the count gives a push that should not exist the chance to arrive and be
        // counted.
        m_bed->fake.drain(m_bed->api);
        QCOMPARE(pushes(), 0);

        m_settings->setRefineWithLLM(true);
        QVERIFY(
            m_bed->fake.waitForRequests(QStringLiteral("PUT"), QStringLiteral("user/config"), 1));
        QCOMPARE(
            m_bed->fake.requests(QStringLiteral("PUT"), QStringLiteral("user/config"))[0].json(),
            QJsonObject({{QStringLiteral("refineTranscript"), true}}));
        // The value is already true here. The second request shows that a push follows the call to
        // the setter and not a difference in value.
        m_settings->setRefineWithLLM(true);
        QVERIFY(
            m_bed->fake.waitForRequests(QStringLiteral("PUT"), QStringLiteral("user/config"), 2));
    }

    void nothingIsSentWhileSignedOut() {
        m_settings->setRefineWithLLM(false);
        m_bed->fake.drain(m_bed->api);
        QCOMPARE(pushes(), 0);
        QCOMPARE(m_settings->refineWithLLM(), false);
    }

    void aFailedPushIsSentAgain_data() {
        QTest::addColumn<bool>("signInAgain");
        QTest::newRow("at the next successful call") << false;
        QTest::newRow("at the next sign-in") << true;
    }

    // A push that fails is logged without the reply and keeps the local value; the user's
    // latest choice goes out again at the next successful call or sign-in, and the account's
    // older preference that comes with it does not overwrite that choice.
    void aFailedPushIsSentAgain() {
        QFETCH(bool, signInAgain);
        signInWithPreference(true);
        // Queued before the setting changes, so the first push is the one that gets the HTTP 500.
        m_bed->fake.queueReply(QStringLiteral("PUT"), QStringLiteral("user/config"),
                               FakeReply::raw(R"({"message":"private"})", 500));
        // The expected warning must be registered before it is logged, and the test fails if it
        // never comes. The pattern is anchored at both ends, so it matches only if the log gives
        // the length of the reply, 21 bytes for {"message":"private"}, and not its text.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral(
                                 "^refine preference not sent: server HTTP 500, reply of 21 "
                                 "bytes$")));
        m_settings->setRefineWithLLM(false);
        QVERIFY(
            m_bed->fake.waitForRequests(QStringLiteral("PUT"), QStringLiteral("user/config"), 1));
        QCOMPARE(m_settings->refineWithLLM(), false);
        QVERIFY(m_bed->account.state().isSignedIn());

        if (signInAgain) {
            m_bed->account.signOut(SignOutReason::userInitiated);
            // The account still says true because the failed push changed nothing there, so this
            // sign-in brings a preference that conflicts with the local false.
            signInWithPreference(true);
        } else {
            QCoro::waitFor(m_bed->account.refreshProfile());
        }
        QVERIFY(
            m_bed->fake.waitForRequests(QStringLiteral("PUT"), QStringLiteral("user/config"), 2));
        // Index 0 is the failed push, so index 1 is the repeated one, and it has to carry the
        // user's false.
        QCOMPARE(
            m_bed->fake.requests(QStringLiteral("PUT"), QStringLiteral("user/config"))[1].json(),
            QJsonObject({{QStringLiteral("refineTranscript"), false}}));
        QCOMPARE(m_settings->refineWithLLM(), false);
        // After the repeat has gone through, nothing more may be sent: one failed push and one
        // repeat make 2.
        m_bed->fake.drain(m_bed->api);
        QCOMPARE(pushes(), 2);
    }
};

QTEST_GUILESS_MAIN(TestRefinePreferenceSync)
#include "tst_RefinePreferenceSync.moc"
