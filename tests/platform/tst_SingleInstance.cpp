/*
 * Checks that a second start passes its arguments over a Unix socket to the instance already
 * listening, and that processes of other users are shut out in both directions. Each test works in
 * a temporary folder of its own; most listen with a SingleInstance there, call forward and wait
 * for a signal in the event loop, while the first runs the built program as the second start. The
 * tests with another user fork a child that changes its user id, so they are skipped without root.
 * defaultSocketPath depends on environment variables, which therefore have to be set before it is
 * called.
 */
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
    // The child gets only the calling thread, and a lock held by another thread would stay locked
    // in it forever. Callers therefore build their messages and addresses before the fork.
    const pid_t pid = fork();
    if (pid == 0) {
        // Ends a child stuck in connect or accept after ten seconds, so that the parent's waitpid
        // returns.
        alarm(10);
        // The group has to change first: after setuid the process no longer has the right to
        // change it.
        if (setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(100);
        // Leaves without running exit handlers or flushing buffers copied from the parent, which
        // could repeat the parent's output.
        _exit(work());
    }
    return pid;
}

// Waits for the child and returns its exit code, or -1 if it was ended by a signal, such as the
// alarm in runAsNobody.
int exitCode(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

sockaddr_un socketAddress(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds. The address starts zeroed, so the path
    // stays terminated; a longer path is cut.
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
        // The process started below inherits this variable, so both sides arrive at the same
        // socket path.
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
        // The program may already have ended while the event loop ran above, and waitForFinished
        // returns false for a process that is no longer running.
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

    // Without a usable runtime folder the socket goes into a private folder of its own under
    // the temporary folder, short enough for a socket address whatever the home or the
    // folders' paths, and a second start still reaches the first.
    void withoutARuntimeFolderTheSocketIsInAPrivateFolder_data() {
        QTest::addColumn<int>("homeLength");
        QTest::addColumn<int>("runtimeLength"); // 0: unset
        QTest::addColumn<int>("tempLength");
        // The numbers are lengths for the whole path, temporary folder included; a path that is
        // already long enough gets nothing added.
        QTest::newRow("short paths") << 20 << 0 << 0;
        QTest::newRow("200-character home") << 200 << 0 << 0;
        QTest::newRow("runtime folder too long") << 200 << 150 << 0;
        QTest::newRow("temporary folder too long") << 200 << 0 << 150;
    }
    void withoutARuntimeFolderTheSocketIsInAPrivateFolder() {
        QFETCH(int, homeLength);
        QFETCH(int, runtimeLength);
        QFETCH(int, tempLength);
        QTemporaryDir base;
        const auto deepFolder = [&](const QString& name, int length) {
            QString path = base.filePath(name);
            // Adds parts of up to 40 characters, since a single file name may not be longer than
            // 255 bytes on common file systems. From 60 characters towards 150 the path grows to
            // 101, 142 and 151; the slash can take it one past the target.
            while (path.size() < length)
                path += QStringLiteral("/") +
                        QString(std::min<qsizetype>(40, length - path.size()), 'x');
            QDir().mkpath(path);
            return path;
        };
        const QByteArray home = qgetenv("HOME");
        const QByteArray temp = qgetenv("TMPDIR");
        qputenv("HOME", deepFolder(QStringLiteral("h"), homeLength).toLocal8Bit());
        qputenv("TMPDIR", tempLength ? deepFolder(QStringLiteral("t"), tempLength).toLocal8Bit()
                                     : base.path().toLocal8Bit());
        if (runtimeLength)
            qputenv("XDG_RUNTIME_DIR",
                    deepFolder(QStringLiteral("r"), runtimeLength).toLocal8Bit());
        else
            qunsetenv("XDG_RUNTIME_DIR");
        const QString path = SingleInstance::defaultSocketPath();
        // Put back before the first check, because a failing check returns from the test at once
        // and would leave the changed values to later tests.
        qputenv("HOME", home);
        qputenv("TMPDIR", temp);

        // A socket address on Linux holds 108 bytes with the closing zero. The limit counts bytes,
        // so the encoded name is measured, not the characters.
        QVERIFY2(QFile::encodeName(path).size() <= 107, qPrintable(path));
        const QString folder = QFileInfo(path).path();
        QCOMPARE(QFileInfo(folder).fileName(), QStringLiteral("murvane-%1").arg(getuid()));
        // With a temporary folder that is too long the socket folder has to go elsewhere, so its
        // parent is compared only in the other rows.
        if (!tempLength)
            QCOMPARE(QFileInfo(folder).path(), base.path());
        struct stat info {};
        // lstat does not follow links, so a link to a folder would fail the S_ISDIR check.
        QCOMPARE(lstat(QFile::encodeName(folder).constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(info.st_uid, getuid());
        QCOMPARE(info.st_mode & 0777, 0700u);
        SingleInstance running(path);
        QVERIFY(running.listen());
        QSignalSpy reopen(&running, &SingleInstance::reopenRequested);
        QVERIFY(SingleInstance::forward({}, path));
        QTRY_COMPARE(reopen.count(), 1);
    }

    // The socket folder under the shared temporary folder is refused when another user made it
    // first or left a link there; one of ours that is open to others is closed again.
    void aTemporarySocketFolderMustBeOurOwn_data() {
        // "made" says what already lies at the folder's path, and "used" whether defaultSocketPath
        // should accept it.
        QTest::addColumn<QString>("made");
        QTest::addColumn<bool>("used");
        QTest::newRow("another user's folder") << "other" << false;
        QTest::newRow("a link to our folder") << "link" << false;
        QTest::newRow("our folder, open to all") << "open" << true;
    }
    void aTemporarySocketFolderMustBeOurOwn() {
        QFETCH(QString, made);
        QFETCH(bool, used);
        if (getuid() != 0 && made == QStringLiteral("other"))
            QSKIP("making another user's folder needs root");
        QTemporaryDir temp;
        const QString folder = temp.filePath(QStringLiteral("murvane-%1").arg(getuid()));
        if (made == QStringLiteral("link")) {
            // The link leads to a folder of our own, so a refusal must come from the link itself
            // and not from the owner of its target.
            QVERIFY(QDir().mkpath(temp.filePath(QStringLiteral("ours"))));
            QVERIFY(QFile::link(temp.filePath(QStringLiteral("ours")), folder));
        } else {
            QVERIFY(QDir().mkpath(folder));
            openToEveryone(folder);
            if (made == QStringLiteral("other"))
                QCOMPARE(chown(QFile::encodeName(folder).constData(), nobody, nobody), 0);
        }
        const QByteArray saved = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toLocal8Bit());
        // Without a runtime folder, defaultSocketPath turns to the temporary folder prepared
        // above.
        qunsetenv("XDG_RUNTIME_DIR");
        const QString path = SingleInstance::defaultSocketPath();
        qputenv("TMPDIR", saved);
        // An empty path is how defaultSocketPath reports the refusal.
        QCOMPARE(!path.isEmpty(), used);
        if (used) {
            QCOMPARE(path, folder + QStringLiteral("/murvane.socket"));
            // The folder was made with mode 0777, so a cleared read bit for others shows that its
            // permissions were tightened.
            QCOMPARE(QFileInfo(folder).permissions() & QFileDevice::ReadOther,
                     QFileDevice::Permissions());
        }
    }

    // A link sent by another user's process never reaches the application.
    void anotherUsersMessageIsRefused() {
        if (geteuid() != 0)
            QSKIP("acting as another user needs root");
        QTemporaryDir runtime;
        // QTemporaryDir makes its folder for the owner only. The folder, and below the socket, are
        // opened so that the other user can connect; the refusal then has to come from
        // SingleInstance, not from file permissions.
        openToEveryone(runtime.path());
        const QString path = runtime.filePath(QStringLiteral("s.socket"));
        SingleInstance running(path);
        QVERIFY(running.listen());
        openToEveryone(path);
        QSignalSpy urls(&running, &SingleInstance::urlReceived);
        QSignalSpy reopen(&running, &SingleInstance::reopenRequested);

        // Built before the fork, as the child may only make system calls.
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
        // Exit code 0 shows that the child connected and wrote its whole message, so the missing
        // signal below is not due to a failed send.
        QCOMPARE(exitCode(other), 0);

        // Sent after the other user's message, this start marks the point to wait for: once it has
        // asked to reopen, the urls are checked for the earlier link.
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
        // The child writes a byte to this pipe once it listens; without it the parent could call
        // forward before the socket exists.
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
            // If one of the two connections never comes, accept blocks until the alarm ends the
            // child, and exitCode returns -1.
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
        // With the parent's write end closed, the read below returns 0 if the child exits early,
        // instead of blocking forever.
        close(ready[1]);
        char byte = 0;
        QCOMPARE(read(ready[0], &byte, 1), 1);
        close(ready[0]);

        QVERIFY(!SingleInstance::forward(
            {QStringLiteral("mrv-desktop://auth?token=secret&state=s")}, path));
        SingleInstance mine(path);
        // listen succeeds although another process is listening at this path, because that socket
        // belongs to another user.
        QVERIFY(mine.listen());
        // Code 0 means that neither connection carried a byte; a leaked link would give 1.
        QCOMPARE(exitCode(other), 0);
    }

    void onlyOneInstanceListensAndAStaleSocketIsReplaced() {
        QTemporaryDir runtime;
        const QString path = runtime.filePath(QStringLiteral("s.socket"));
        {
            // The inner block destroys both objects before the stale file is made at the same
            // path.
            SingleInstance first(path);
            QVERIFY(first.listen());
            SingleInstance second(path);
            QVERIFY(!second.listen());
        }
        QFile stale(path);
        // Opening a socket as a file fails, so this also shows that the first instance took its
        // socket away.
        QVERIFY(stale.open(QIODevice::WriteOnly)); // left behind by a crash
        stale.close();
        SingleInstance fresh(path);
        QVERIFY(fresh.listen());
    }
};

// The tests need an event loop for their signals but no display, so the variant without a GUI is
// enough.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_SingleInstance.moc"
