#include "platform/SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t nobody = 65534;

// Runs `work` in a child process that has become the user "nobody" (it may only make system
// calls: the parent has threads). Returns the child's id.
pid_t runAsNobody(const std::function<int()>& work) {
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(10);
        if (setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(100);
        _exit(work());
    }
    return pid;
}

int exitCode(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

sockaddr_un socketAddress(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::copy_n(path.constData(), std::min<size_t>(path.size(), sizeof address.sun_path - 1),
                address.sun_path);
    return address;
}

// Opens a folder (and, once made, a socket in it) to every user, as a shared folder is.
void openToEveryone(const QString& path) {
    chmod(QFile::encodeName(path).constData(), 0777);
}

} // namespace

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

    void withoutARuntimeFolderTheSocketIsInAPrivateFolder() {
        qunsetenv("XDG_RUNTIME_DIR");
        const QString path = SingleInstance::defaultSocketPath();
        // In the user's own data folder, not in the shared temporary folder (the test's home may
        // itself lie under the temporary folder).
        QVERIFY2(path.startsWith(QDir::homePath() + QLatin1Char('/')), qPrintable(path));
        QVERIFY2(QFileInfo(path).path() != QDir::tempPath(), qPrintable(path));
        struct stat folder {};
        QCOMPARE(stat(QFile::encodeName(QFileInfo(path).path()).constData(), &folder), 0);
        QCOMPARE(folder.st_uid, getuid());
        QCOMPARE(folder.st_mode & 0777, 0700u);
        SingleInstance running(path);
        QVERIFY(running.listen());
    }

    // A link sent by another user's process never reaches the application.
    void anotherUsersMessageIsRefused() {
        if (geteuid() != 0)
            QSKIP("acting as another user needs root");
        QTemporaryDir runtime;
        openToEveryone(runtime.path());
        const QString path = runtime.filePath(QStringLiteral("s.socket"));
        SingleInstance running(path);
        QVERIFY(running.listen());
        openToEveryone(path);
        QSignalSpy urls(&running, &SingleInstance::urlReceived);
        QSignalSpy reopen(&running, &SingleInstance::reopenRequested);

        QByteArray message;
        QDataStream stream(&message, QIODevice::WriteOnly);
        stream << QStringList{QStringLiteral("mrv-desktop://auth?token=forged&state=s")};
        const sockaddr_un address = socketAddress(QFile::encodeName(path));
        const pid_t other = runAsNobody([&] {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                return 1;
            const bool sent = write(fd, message.constData(), message.size()) == message.size();
            close(fd);
            return sent ? 0 : 2;
        });
        QCOMPARE(exitCode(other), 0);

        QVERIFY(SingleInstance::forward({QStringLiteral("--again")}, path));
        QTRY_COMPARE(reopen.count(), 1);
        QCOMPARE(urls.count(), 0);
    }

    // A socket that another user made under our name gets nothing and does not count as a
    // running instance.
    void anotherUsersSocketGetsNothing() {
        if (geteuid() != 0)
            QSKIP("acting as another user needs root");
        QTemporaryDir runtime;
        openToEveryone(runtime.path());
        const QString path = runtime.filePath(QStringLiteral("s.socket"));
        const sockaddr_un address = socketAddress(QFile::encodeName(path));
        int ready[2];
        QCOMPARE(pipe(ready), 0);
        // Takes the forwarded start and the probe of a starting instance; 1 when any byte came.
        const pid_t other = runAsNobody([&] {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
                ::listen(fd, 4) != 0)
                return 3;
            if (write(ready[1], "r", 1) != 1)
                return 4;
            ssize_t received = 0;
            for (int i = 0; i < 2; ++i) {
                const int connection = accept(fd, nullptr, nullptr);
                char buffer[256];
                ssize_t n = 0;
                while ((n = read(connection, buffer, sizeof buffer)) > 0)
                    received += n;
                close(connection);
            }
            return received > 0 ? 1 : 0;
        });
        close(ready[1]);
        char byte = 0;
        QCOMPARE(read(ready[0], &byte, 1), 1);
        close(ready[0]);

        QVERIFY(!SingleInstance::forward(
            {QStringLiteral("mrv-desktop://auth?token=secret&state=s")}, path));
        SingleInstance mine(path);
        QVERIFY(mine.listen());
        QCOMPARE(exitCode(other), 0);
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
