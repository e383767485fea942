#include "platform/TerminationSignals.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

// Termination signals reach the application as a Qt signal, and the real program quits on
// them as its Quit command does.
class TestTerminationSignals : public QObject {
    Q_OBJECT
private slots:
    void eachSignalArrivesOnTheEventLoop_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void eachSignalArrivesOnTheEventLoop() {
        QFETCH(int, signalNumber);
        TerminationSignals termination;
        QVERIFY(termination.isInstalled());
        QSignalSpy requested(&termination, &TerminationSignals::terminationRequested);
        QCOMPARE(::raise(signalNumber), 0); // handled: the test goes on
        QCOMPARE(requested.count(), 0);     // nothing is done inside the handler
        QTRY_COMPARE(requested.count(), 1);
        QCOMPARE(requested.first().first().toInt(), signalNumber);
    }

    // A logout (SIGTERM) or a closed terminal (SIGHUP) ends the running program normally,
    // through the quit path, not as a kill does.
    void theProgramQuitsNormally_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void theProgramQuitsNormally() {
        QFETCH(int, signalNumber);
        QTemporaryDir home;
        const QString runtime = home.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
        environment.remove(QStringLiteral("XDG_DATA_HOME"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(MURVANE_EXECUTABLE), QStringList());
        QVERIFY(program.waitForStarted());
        // Listening on its socket: its handlers are in place.
        const QString socket = runtime + QStringLiteral("/murvane-%1.socket").arg(getuid());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 20000);
        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), signalNumber), 0);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_TerminationSignals.moc"
