/*
 * Runs the fake service as a child process and checks it from outside: by its HTTP answers, its
 * printed log and its exit code. startTool launches the program and takes the base URL from its
 * output, and the tests send their requests to that address, through MurvaneAPI with its base
 * overridden or through a plain QNetworkAccessManager. Each test has its own QProcess, so one
 * test's tool never serves another.
 */
#include "service/MRVEndpoints.h"
#include "service/MurvaneAPI.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>
#include <qcoro/qcorotask.h>

namespace {

// Starts the tool on a free port; returns its "/v2" base URL, or an empty URL.
QUrl startTool(QProcess& tool, const QStringList& arguments) {
    tool.start(QStringLiteral(MURVANE_FAKE_SERVICE),
               QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
    // The wait ends with the first output on standard output, and only one line is read below, so
    // the tool has to print its address on its first line.
    if (!tool.waitForStarted() || !tool.waitForReadyRead(10000))
        return {};
    const auto match = QRegularExpression(QStringLiteral("(http://127\\.0\\.0\\.1:\\d+/v2)"))
                           .match(QString::fromUtf8(tool.readLine()));
    return match.hasMatch() ? QUrl(match.captured(1)) : QUrl();
}

} // namespace

class TestFakeServiceTool : public QObject {
    Q_OBJECT
private slots:
    void runsStandaloneAndStopsOnTerminate() {
        // If a check fails and the test returns early, the QProcess destructor kills the tool, so
        // no process is left running.
        QProcess tool;
        const QUrl base =
            startTool(tool, {QStringLiteral("--access-token"), QStringLiteral("dev-token")});
        QVERIFY(base.isValid());
        // Set before the first request, since the port is known only once the tool has started.
        MRVEndpoints::apiBaseOverride() = base;

        MurvaneAPI api;
        const auto categories =
            QCoro::waitFor(api.getPromptCategories(QStringLiteral("dev-token")));
        QVERIFY(categories.ok());
        QVERIFY(!categories.value().isEmpty());
        const auto formats = QCoro::waitFor(api.getAllPrompts(QStringLiteral("dev-token"), {}));
        QVERIFY(formats.ok());
        // The tool was started with "dev-token", so another token has to be refused. This request
        // also leaves the 401 line that the log check at the end looks for.
        const auto refused = QCoro::waitFor(api.getPromptCategories(QStringLiteral("other")));
        QCOMPARE(refused.error().kind(), MRVAPIError::Kind::unauthorized);

        tool.terminate();
        QVERIFY(tool.waitForFinished(10000));
        // On Unix terminate() sends SIGTERM, and a process that does not handle it counts as
        // crashed. A normal exit with code 0 shows that the tool shut itself down.
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY(tool.readAll().contains("GET /v2/prompt/categories -> 401"));
    }

    void webLoginRedirectsToTheCallback_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("state");
        QTest::newRow("state") << "platform=desktop&client=mac&state=Ab-_9z" << 302 << "Ab-_9z";
        // "a%2Bb%26c" stands for "a+b&c". If the tool put it into the callback unescaped, the "&"
        // would end the state early and the last comparison would see less than the whole value.
        QTest::newRow("state to escape") << "state=a%2Bb%26c" << 302 << "a+b&c";
        QTest::newRow("no state") << "platform=desktop&client=mac" << 400 << QString();
        QTest::newRow("empty state") << "platform=desktop&client=mac&state=" << 400 << QString();
    }

    void webLoginRedirectsToTheCallback() {
        QFETCH(QString, query);
        QFETCH(int, status);
        QFETCH(QString, state);
        QProcess tool;
        QUrl login =
            startTool(tool, {QStringLiteral("--access-token"), QStringLiteral("dev-access"),
                             QStringLiteral("--refresh-token"), QStringLiteral("dev-refresh")});
        QVERIFY(login.isValid());
        // Replaces "/v2" and keeps the host and the port the tool chose.
        login.setPath(QStringLiteral("/login"));
        login.setQuery(query, QUrl::StrictMode);

        QNetworkAccessManager network;
        QNetworkRequest request(login);
        // Qt 6 follows redirects by default. Here the 302 itself is under test, and its target has
        // a scheme that the network manager cannot fetch.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        request.setRawHeader("Connection", "close"); // the tool then stops at once
        QNetworkReply* reply = network.get(request);
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        // A missing Location header gives an empty URL, which is what the 400 rows expect.
        const QUrl callback(QString::fromLatin1(reply->rawHeader("Location")), QUrl::StrictMode);
        reply->deleteLater();
        tool.terminate();
        QVERIFY(tool.waitForFinished(10000));
        if (status != 302) {
            QVERIFY(callback.isEmpty());
            return;
        }
        QCOMPARE(callback.scheme(), QStringLiteral("mrv-desktop"));
        const QUrlQuery items(callback);
        QCOMPARE(items.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded),
                 QStringLiteral("dev-access"));
        QCOMPARE(items.queryItemValue(QStringLiteral("refreshToken"), QUrl::FullyDecoded),
                 QStringLiteral("dev-refresh"));
        QCOMPARE(items.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded), state);
    }

    void refusesABadPort() {
        QProcess tool;
        // 70000 is above 65535, the highest port number. The tool has to give up by itself, or the
        // wait below runs out.
        tool.start(QStringLiteral(MURVANE_FAKE_SERVICE), {QStringLiteral("--port"), "70000"});
        QVERIFY(tool.waitForFinished(10000));
        QCOMPARE(tool.exitCode(), 2);
    }
};

QTEST_GUILESS_MAIN(TestFakeServiceTool)
#include "tst_FakeServiceTool.moc"
