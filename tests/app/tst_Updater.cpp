/*
 * Tests the update check at two levels. UpdateChecker::evaluate() is fed raw bytes and compared
 * with a fixed version, with no network involved. UpdaterService is then run against Feed, a small
 * HTTP server on loopback in its own thread, to see when checks start, whether they overlap and
 * what checkFinished reports. Feed counts requests as they arrive and can hold its answers, which
 * lets a test look at the service while a check is still running.
 */
#include "app/AppSettings.h"
#include "app/UpdaterService.h"
#include "core/UserDefaults.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <httplib.h>
#include <semaphore>
#include <thread>

namespace {

// A loopback update feed that counts its requests; a held feed answers each only when told.
class Feed {
public:
    explicit Feed(std::string body, bool held = false)
        : m_body(std::move(body))
        , m_held(held) {
        m_server.Get("/appcast.json", [this](const httplib::Request&, httplib::Response& res) {
            // Counted before the wait, so a test can see that a held request has arrived although
            // it has no answer yet. The handler runs on a server thread, hence the atomic counter.
            ++requests;
            if (m_held)
                m_answers.acquire();
            res.set_content(m_body, "application/json");
        });
        // The port is bound here, before the thread starts, so m_port is known once the
        // constructor returns and url() can use it.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Waits for the server to run, so neither a request nor the destructor's stop() can come
        // before it is listening.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The order matters: handlers still waiting for an answer are let go first, as the server
    // cannot finish while they block, then it is stopped, and only then can the thread be joined.
    ~Feed() {
        m_answers.release(16);
        m_server.stop();
        m_thread.join();
    }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/appcast.json").arg(m_port));
    }
    std::atomic_int requests{0};
    // Lets one held request answer.
    void answerOne() { m_answers.release(); }

private:
    std::string m_body;
    bool m_held = false;
    std::counting_semaphore<16> m_answers{0};
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

} // namespace

class TestUpdater : public QObject {
    Q_OBJECT
private slots:
    // "Same" and "older" have both flags false: being up to date is not an error. "Older" also has
    // a version of two parts, 0.9 against 1.1.0.
    void feedEvaluation_data() {
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<bool>("hasUpdate");
        QTest::addColumn<bool>("invalid");
        QTest::newRow("newer")
            << QByteArray("{\"version\":\"1.2.0\",\"downloadURL\":\"https://murvane.com/get\"}")
            << true << false;
        QTest::newRow("same")
            << QByteArray("{\"version\":\"1.1.0\",\"downloadURL\":\"https://murvane.com/get\"}")
            << false << false;
        QTest::newRow("older")
            << QByteArray("{\"version\":\"0.9\",\"downloadURL\":\"https://murvane.com/get\"}")
            << false << false;
        QTest::newRow("not json") << QByteArray("<html>") << false << true;
        QTest::newRow("no version")
            << QByteArray("{\"downloadURL\":\"https://x\"}") << false << true;
        // The version 9.0 is newer, but a file: link makes the whole feed invalid, so no update is
        // offered.
        QTest::newRow("file link")
            << QByteArray("{\"version\":\"9.0\",\"downloadURL\":\"file:///usr/bin/sh\"}") << false
            << true;
        QTest::newRow("array") << QByteArray("[1]") << false << true;
    }
    void feedEvaluation() {
        QFETCH(QByteArray, feed);
        QFETCH(bool, hasUpdate);
        QFETCH(bool, invalid);
        const auto result = UpdateChecker::evaluate(feed, QVersionNumber(1, 1, 0));
        QCOMPARE(result.update.has_value(), hasUpdate);
        QCOMPARE(result.error.has_value(), invalid);
        if (hasUpdate)
            QCOMPARE(result.update->downloadURL, QUrl("https://murvane.com/get"));
    }

    void automaticChecksFollowTheSetting() {
        Feed feed("{\"version\":\"2.0.0\",\"downloadURL\":\"https://murvane.com/get\"}");
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("Murvane.conf")));
        AppSettings settings(defaults);
        // Switched off before the service is built, so that it does not begin with a check of its
        // own.
        settings.setCheckForUpdatesAutomatically(false);
        QNetworkAccessManager network;
        UpdateChecker checker(network, feed.url(), QVersionNumber(1, 0, 0));
        UpdaterService updater(checker, settings);
        QSignalSpy finished(&updater, &UpdaterService::checkFinished);
        QVERIFY(!updater.automaticallyChecksForUpdates());

        updater.checkForUpdates(); // on demand works with automatic checks off
        QTRY_COMPARE(finished.count(), 1);
        // The second signal argument is true for a check the user asked for and false for an
        // automatic one, as the end of this test shows.
        QCOMPARE(finished.first().at(1).toBool(), true);
        QCOMPARE(feed.requests.load(), 1); // an automatic check would have been asked first

        settings.setCheckForUpdatesAutomatically(true);
        settings.setCheckForUpdatesAutomatically(false);
        settings.setCheckForUpdatesAutomatically(true);
        QVERIFY(updater.automaticallyChecksForUpdates());
        QTRY_COMPARE(finished.count(), 2); // the automatic check found the newer version
        QCOMPARE(finished.last().at(1).toBool(), false);
    }

    // While any check runs, an automatic one starts none of its own.
    void automaticChecksNeverOverlapARunningOne() {
        Feed feed("{\"version\":\"2.0.0\",\"downloadURL\":\"https://murvane.com/get\"}", true);
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("Murvane.conf")));
        AppSettings settings(defaults);
        settings.setCheckForUpdatesAutomatically(false);
        QNetworkAccessManager network;
        UpdateChecker checker(network, feed.url(), QVersionNumber(1, 0, 0));
        UpdaterService updater(checker, settings);
        QSignalSpy finished(&updater, &UpdaterService::checkFinished);

        updater.checkForUpdates();
        updater.checkForUpdates(); // asked twice: both run
        // Waits until both requests are held in the server. From here on each answerOne()
        // completes one check.
        QTRY_COMPARE(feed.requests.load(), 2);
        feed.answerOne();
        QTRY_COMPARE(finished.count(), 1);
        // One of the two checks is still waiting for its answer at this moment, so the automatic
        // check finds one running.
        settings.setCheckForUpdatesAutomatically(true); // checks at once unless one runs
        feed.answerOne();
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(feed.requests.load(), 2); // one at once would have been asked before this came
    }

    // The address is on loopback, with no Feed behind it. One reported result, although a check at
    // start also ran, means that the automatic failure was not signalled.
    void unreachableFeedIsReportedToTheUserOnly() {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("Murvane.conf")));
        AppSettings settings(defaults);
        QNetworkAccessManager network;
        UpdateChecker checker(network, QUrl(QStringLiteral("http://127.0.0.1:9/appcast.json")),
                              QVersionNumber(1, 0, 0));
        UpdaterService updater(checker, settings); // automatic check at start fails quietly
        QSignalSpy finished(&updater, &UpdaterService::checkFinished);
        updater.checkForUpdates();
        QTRY_COMPARE(finished.count(), 1);
        // The signal's first argument holds the check's result and is unpacked from the QVariant
        // in which the spy recorded it.
        const auto result = finished.first().first().value<UpdateChecker::Result>();
        QCOMPARE(result.error, UpdateChecker::Error::network);
    }
};

QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_Updater.moc"
