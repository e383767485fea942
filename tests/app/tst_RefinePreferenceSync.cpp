#include "app/AppSettings.h"
#include "app/RefinePreferenceSync.h"
#include "core/UserDefaults.h"
#include "fakes/AccountTestBed.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The refine setting against the account: the fake service on loopback and the test keyring.
class TestRefinePreferenceSync : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<AccountTestBed> m_bed;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AppSettings> m_settings;

    int pushes() const {
        return m_bed->fake.requestCount(QStringLiteral("PUT"), QStringLiteral("user/config"));
    }

    void signInWithPreference(bool refine) {
        QVERIFY(m_bed->storeSignIn());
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
        m_settings->setRefineWithLLM(true);
        RefinePreferenceSync::install(*m_settings, m_bed->account, m_bed->api);
    }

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
        QTest::qWait(50);
        QCOMPARE(pushes(), 0);

        m_settings->setRefineWithLLM(true);
        QVERIFY(
            m_bed->fake.waitForRequests(QStringLiteral("PUT"), QStringLiteral("user/config"), 1));
        QCOMPARE(
            m_bed->fake.requests(QStringLiteral("PUT"), QStringLiteral("user/config"))[0].json(),
            QJsonObject({{QStringLiteral("refineTranscript"), true}}));
        m_settings->setRefineWithLLM(true);
        QVERIFY(
            m_bed->fake.waitForRequests(QStringLiteral("PUT"), QStringLiteral("user/config"), 2));
    }

    void nothingIsSentWhileSignedOut() {
        m_settings->setRefineWithLLM(false);
        QTest::qWait(100);
        QCOMPARE(pushes(), 0);
        QCOMPARE(m_settings->refineWithLLM(), false);
    }

    void aFailedPushKeepsTheLocalValue() {
        signInWithPreference(true);
        m_bed->fake.queueReply(QStringLiteral("PUT"), QStringLiteral("user/config"),
                               FakeReply::json({}, 500));
        m_settings->setRefineWithLLM(false);
        QVERIFY(
            m_bed->fake.waitForRequests(QStringLiteral("PUT"), QStringLiteral("user/config"), 1));
        QTest::qWait(50);
        QCOMPARE(m_settings->refineWithLLM(), false);
        QVERIFY(m_bed->account.state().isSignedIn());
    }
};

QTEST_GUILESS_MAIN(TestRefinePreferenceSync)
#include "tst_RefinePreferenceSync.moc"
