#include "platform/SingleInstance.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void secondStartHandsItsUrlToTheRunningInstance() {
        QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        SingleInstance running(SingleInstance::defaultSocketPath());
        QVERIFY(running.listen());
        QSignalSpy urls(&running, &SingleInstance::urlReceived);

        QProcess second;
        second.start(QStringLiteral(MURVANE_EXECUTABLE),
                     {QStringLiteral("mrv-desktop://auth?x=1")});
        QVERIFY(second.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(urls.count(), 1, 10000);
        QCOMPARE(urls.first().first().toString(), QStringLiteral("mrv-desktop://auth?x=1"));
        QVERIFY(second.state() == QProcess::NotRunning || second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAllStandardOutput().isEmpty());
    }

    // A second start that passes no "mrv-desktop:" link (the scheme is exact) reopens.
    void aSecondStartWithoutOurLinkAsksToReopen_data() {
        QTest::addColumn<QString>("argument");
        QTest::newRow("an option") << "--verbose";
        QTest::newRow("scheme in other case") << "MRV-DESKTOP://auth?token=t&state=s";
    }
    void aSecondStartWithoutOurLinkAsksToReopen() {
        QFETCH(QString, argument);
        QTemporaryDir runtime;
        const QString path = runtime.filePath(QStringLiteral("s.socket"));
        SingleInstance running(path);
        QVERIFY(running.listen());
        QSignalSpy reopen(&running, &SingleInstance::reopenRequested);
        QSignalSpy urls(&running, &SingleInstance::urlReceived);
        QVERIFY(SingleInstance::forward({argument}, path));
        QTRY_COMPARE(reopen.count(), 1);
        QCOMPARE(urls.count(), 0);
    }

    void onlyOneInstanceListensAndAStaleSocketIsReplaced() {
        QTemporaryDir runtime;
        const QString path = runtime.filePath(QStringLiteral("s.socket"));
        {
            SingleInstance first(path);
            QVERIFY(first.listen());
            SingleInstance second(path);
            QVERIFY(!second.listen());
        }
        QFile stale(path);
        QVERIFY(stale.open(QIODevice::WriteOnly)); // left behind by a crash
        stale.close();
        SingleInstance fresh(path);
        QVERIFY(fresh.listen());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_SingleInstance.moc"
