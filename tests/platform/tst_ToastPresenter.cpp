/*
 * Drives ToastPresenter through its static calls and reads what reached a fake desktop
 * notification server, or a recording poster put in its place. Each test function and each data
 * row gets a new server from init(), and cleanup() drops it. Notifications travel over the bus
 * asynchronously, so a test calls the presenter first and waits with a QTRY macro before it
 * indexes the server's list. The recording poster is called directly, so its list is read without
 * waiting.
 */
#include "fakes/FakeNotificationServer.h"
#include "platform/NotificationPoster.h"
#include "platform/ToastPresenter.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTest>

namespace {

class RecordingPoster : public NotificationPoster {
public:
    void post(const LocalNotification& notification) override { posted.append(notification); }
    void requestAuthorizationIfNeeded() override { ++requests; }

    QList<LocalNotification> posted;
    int requests = 0;
};

} // namespace

class TestToastPresenter : public QObject {
    Q_OBJECT
private slots:
    // A failed check in here makes QTest skip the test function, so no test waits for
    // notifications from a server that did not start.
    void init() {
        m_server = std::make_unique<FakeNotificationServer>();
        QVERIFY(m_server->start());
    }
    void cleanup() { m_server.reset(); }

    void errorsSoundAndInformationIsSilent() {
        ToastPresenter::error(QStringLiteral("Upload failed."));
        ToastPresenter::info(QStringLiteral("Cancelled. Press the shortcut again to record."));
        // Both must have arrived before either is read: the indexes 0 and 1 below stand for the
        // order of the two calls.
        QTRY_COMPARE(m_server->notifications().size(), 2);

        const auto& error = m_server->notifications().at(0);
        QCOMPARE(error.summary, QStringLiteral("Murvane"));
        QCOMPARE(error.body, QStringLiteral("Upload failed."));
        // On the notification bus an id of 0 asks for a new notification; another value would
        // replace the one that has this id.
        QCOMPARE(error.replacesId, 0u);
        QCOMPARE(error.hints.value("sound-name").toString(), QStringLiteral("message-new-instant"));
        QVERIFY(!error.hints.contains("suppress-sound"));
        QCOMPARE(error.hints.value("desktop-entry").toString(), QStringLiteral("murvane"));

        const auto& info = m_server->notifications().at(1);
        QCOMPARE(info.summary, QStringLiteral("Murvane"));
        QCOMPARE(info.body, QStringLiteral("Cancelled. Press the shortcut again to record."));
        QCOMPARE(info.hints.value("suppress-sound").toBool(), true);
        QVERIFY(!info.hints.contains("sound-name"));
    }

    void theBodyIsShownAsWritten_data() {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("sent");
        const QString body = QStringLiteral("Tom & Jerry <b>Mic</b>");
        QTest::newRow("plain text server") << QStringList{"body"} << body;
        // A server that announces body-markup would read the tags as formatting, so the presenter
        // has to escape the text. Without that capability the same escapes would show up
        // literally.
        QTest::newRow("markup server") << QStringList{"body", "body-markup"}
                                       << QStringLiteral("Tom &amp; Jerry &lt;b&gt;Mic&lt;/b&gt;");
    }
    void theBodyIsShownAsWritten() {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, sent);
        // Set before the toast, as the form of the sent body depends on what the server says it
        // supports.
        m_server->setCapabilities(capabilities);
        ToastPresenter::error(QStringLiteral("Tom & Jerry <b>Mic</b>"));
        QTRY_COMPARE(m_server->notifications().size(), 1);
        QCOMPARE(m_server->notifications().at(0).body, sent);
    }

    void equalErrorsMakeTwoNotifications() {
        ToastPresenter::error(QStringLiteral("Could not import file."));
        ToastPresenter::error(QStringLiteral("Could not import file."));
        QTRY_COMPARE(m_server->notifications().size(), 2);
        for (const auto& notification : m_server->notifications())
            QCOMPARE(notification.replacesId, 0u); // none replaces another
        QVERIFY(m_server->notifications().at(0).id != m_server->notifications().at(1).id);
    }

    void callerTitleIsKept() {
        ToastPresenter::info(QStringLiteral("Body"), QStringLiteral("Other title"));
        QTRY_COMPARE(m_server->notifications().size(), 1);
        QCOMPARE(m_server->notifications().at(0).summary, QStringLiteral("Other title"));
    }

    void authorizationRequestOnlyChecksTheServer() {
        ToastPresenter::requestAuthorizationIfNeeded();
        QTRY_COMPARE(m_server->serverInformationRequests(), 1);
        // The bus delivers one sender's calls in order: a notification the request had sent
        // would arrive before this one.
        ToastPresenter::info(QStringLiteral("After the request"));
        QTRY_COMPARE(m_server->notifications().size(), 1);
        QCOMPARE(m_server->notifications().at(0).body, QStringLiteral("After the request"));
    }

    void noServerLosesTheNotificationQuietly() {
        m_server.reset();
        // The watch has to exist before the two calls, or a failure logged early would be missed.
        const TestSupport::LogWatch failed(QStringLiteral("no notification server answers"));
        ToastPresenter::error(QStringLiteral("Nobody listens"));
        ToastPresenter::requestAuthorizationIfNeeded();
        QTRY_VERIFY(failed.seen()); // the asynchronous failures are only logged
    }

    void anotherPosterTakesOverUntilUnset() {
        RecordingPoster recorder;
        // The presenter is handed a plain pointer to a local object, so it must be unset before
        // the test returns. That happens ahead of the first check, since a failing QCOMPARE leaves
        // the function at once.
        ToastPresenter::setPoster(&recorder);
        ToastPresenter::error(QStringLiteral("E"));
        ToastPresenter::info(QStringLiteral("I"));
        ToastPresenter::setPoster(nullptr);
        QCOMPARE(recorder.posted.size(), 2);
        QVERIFY(recorder.posted.at(0).withSound);
        QVERIFY(!recorder.posted.at(1).withSound);
        QCOMPARE(recorder.posted.at(1).title, QStringLiteral("Murvane"));

        ToastPresenter::info(QStringLiteral("Back on the desktop"));
        QTRY_COMPARE(m_server->notifications().size(), 1);
        // Still 2: the last toast went to the desktop server alone.
        QCOMPARE(recorder.posted.size(), 2);
    }

private:
    std::unique_ptr<FakeNotificationServer> m_server;
};

QTEST_GUILESS_MAIN(TestToastPresenter)
#include "tst_ToastPresenter.moc"
