#include "core/TestEnvironment.h"
#include "service/MurvaneAPI.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <qcoro/qcorotask.h>

class TestFakeServiceTool : public QObject {
    Q_OBJECT
private slots:
    void runsStandaloneAndStopsOnTerminate() {
        QProcess tool;
        tool.start(QStringLiteral(MURVANE_FAKE_SERVICE),
                   {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--access-token"),
                    QStringLiteral("dev-token")});
        QVERIFY(tool.waitForStarted());
        QVERIFY(tool.waitForReadyRead(10000));
        const QString banner = QString::fromUtf8(tool.readLine());
        const auto match =
            QRegularExpression(QStringLiteral("(http://127\\.0\\.0\\.1:\\d+/v2)")).match(banner);
        QVERIFY2(match.hasMatch(), qPrintable(banner));
        TestEnvironment::apiBaseOverride() = QUrl(match.captured(1));

        MurvaneAPI api;
        const auto categories =
            QCoro::waitFor(api.getPromptCategories(QStringLiteral("dev-token")));
        QVERIFY(categories.ok());
        QVERIFY(!categories.value().isEmpty());
        const auto formats = QCoro::waitFor(api.getAllPrompts(QStringLiteral("dev-token"), {}));
        QVERIFY(formats.ok());
        const auto refused = QCoro::waitFor(api.getPromptCategories(QStringLiteral("other")));
        QCOMPARE(refused.error().kind(), MRVAPIError::Kind::Unauthorized);

        tool.terminate();
        QVERIFY(tool.waitForFinished(10000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY(tool.readAll().contains("GET /v2/prompt/categories -> 401"));
    }

    void refusesABadPort() {
        QProcess tool;
        tool.start(QStringLiteral(MURVANE_FAKE_SERVICE), {QStringLiteral("--port"), "70000"});
        QVERIFY(tool.waitForFinished(10000));
        QCOMPARE(tool.exitCode(), 2);
    }
};

QTEST_GUILESS_MAIN(TestFakeServiceTool)
#include "tst_FakeServiceTool.moc"
