/*
 * Checks the Exec line that LoginItem builds, the autostart entry it writes and removes, and the
 * program that SystemSettingsOpener starts for the sound settings. Each LoginItem gets its folder
 * and program path from the test, so the user's real autostart folder is not touched. The quoting
 * is compared as text first, and then a written entry is started by the gio tool, which has to
 * parse it. The opener takes one function that finds programs and one that starts them; the test
 * passes its own for both, so no settings window opens.
 */
#include "platform/LoginItem.h"
#include "platform/SystemSettingsOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <unistd.h>

using OptionalText = std::optional<QString>;

// The autostart entry that follows "launch at login", and opening the sound settings.
class TestLoginItem : public QObject {
    Q_OBJECT

private slots:
    void execQuotesWhatTheShellWouldSplit_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<OptionalText>("exec");
        QTest::newRow("plain") << QStringLiteral("/usr/bin/murvane")
                               << OptionalText(QStringLiteral("/usr/bin/murvane"));
        QTest::newRow("space") << QStringLiteral("/opt/My Apps/murvane")
                               << OptionalText(QStringLiteral("\"/opt/My Apps/murvane\""));
        // Escaping happens twice: the quote character first gets a backslash for the quoted
        // argument, then that backslash is doubled for the entry file. So one quote ends up with
        // two backslashes before it, and dollar and backquote likewise.
        QTest::newRow("quote, dollar, backquote")
            << QStringLiteral("/x/a\"b$c`d")
            << OptionalText(QStringLiteral("\"/x/a\\\\\"b\\\\$c\\\\`d\""));
        // One backslash becomes two for the quoting and four for the file.
        QTest::newRow("backslash")
            << QStringLiteral("/x/a\\b") << OptionalText(QStringLiteral("\"/x/a\\\\\\\\b\""));
        // A percent sign starts a field code in Exec, so it is doubled. The line then begins with
        // env, which makes the path an argument instead of the command itself.
        QTest::newRow("percent") << QStringLiteral("/x/100%")
                                 << OptionalText(QStringLiteral("env /x/100%%"));
        // Without the doubling, "%u" would be read as the field code for a URL.
        QTest::newRow("percent quoted")
            << QStringLiteral("/x/a b%u") << OptionalText(QStringLiteral("env \"/x/a b%%u\""));
        // A path with a newline gives no Exec line at all, which the empty optional stands for.
        QTest::newRow("newline") << QStringLiteral("/x/a\nb") << OptionalText();
    }
    void execQuotesWhatTheShellWouldSplit() {
        QFETCH(QString, program);
        QFETCH(OptionalText, exec);
        QCOMPARE(LoginItem::execLine(program), exec);
    }

    // The entry starts the program through GLib's launcher (as GNOME's autostart does), also
    // from a folder whose name holds "%" and a space.
    void gioLaunchesTheEntry_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << QStringLiteral("bin");
        QTest::newRow("percent") << QStringLiteral("100%");
        QTest::newRow("percent and space") << QStringLiteral("a b%u");
    }
    void gioLaunchesTheEntry() {
        QFETCH(QString, folder);
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        // A missing gio fails the test instead of skipping it, so the launch cannot go unchecked
        // unnoticed.
        QVERIFY2(!gio.isEmpty(), "gio (libglib2.0-bin) is needed");
        QTemporaryDir home;
        const QString program = home.filePath(folder + QStringLiteral("/murvane"));
        const QString marker = home.filePath(QStringLiteral("started"));
        QVERIFY(QDir().mkpath(QFileInfo(program).path()));
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes the path it was started by into the marker, so the test can tell that
        // quoting and percent signs were undone exactly.
        script.write("#!/bin/sh\necho \"$0\" >\"" + QFile::encodeName(marker) + "\"\n");
        // Puts the script on disk and ends the writing before it is run; Linux can refuse to
        // execute a file that is still open for writing.
        script.close();
        QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner));
        LoginItem item(home.filePath(QStringLiteral("autostart")), program);
        QVERIFY(item.apply(true));

        QProcess launch;
        launch.start(gio, {QStringLiteral("launch"), item.entryPath()});
        QVERIFY(launch.waitForFinished(10000));
        QVERIFY2(launch.exitCode() == 0, launch.readAllStandardError().constData());
        // gio may exit before the script has written. The shell creates the marker empty before
        // echo fills it, so the wait is for content, not for existence.
        QTRY_VERIFY(QFileInfo(marker).size() > 0);
        QFile started(marker);
        QVERIFY(started.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(started.readAll()).trimmed(), program);
    }

    void entryIsWrittenAndRemoved() {
        QTemporaryDir home;
        // Neither "config" nor "autostart" exists yet, so apply(true) has to make both.
        const QString folder = home.filePath(QStringLiteral("config/autostart"));
        LoginItem item(folder, QStringLiteral("/opt/My Apps/murvane"));
        QCOMPARE(item.entryPath(), folder + QStringLiteral("/murvane.desktop"));
        QVERIFY(item.apply(false)); // nothing to remove
        QVERIFY(item.apply(true));
        QVERIFY(item.apply(true)); // again, over the old entry
        QFile entry(item.entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(entry.readAll());
        QVERIFY(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
        // The newlines around the text make it match a whole line, not a part of another value.
        QVERIFY(text.contains(QStringLiteral("\nExec=\"/opt/My Apps/murvane\"\n")));
        QVERIFY(text.contains(QStringLiteral("\nType=Application\n")));
        QVERIFY(item.apply(false));
        QVERIFY(!QFile::exists(item.entryPath()));
    }

    void anUnwritableFolderFailsAndKeepsTheOldEntry() {
        if (geteuid() == 0)
            QSKIP("root writes anywhere");
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("autostart"));
        LoginItem item(folder, QStringLiteral("/usr/bin/murvane"));
        QVERIFY(item.apply(true));
        // Removing a file needs write permission on its folder, not on the file. Read and execute
        // stay, so the existence check below still works.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        // Must be set before the call that warns; the test also fails if the expected warning
        // never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Couldn't"));
        QVERIFY(!item.apply(false));
        QVERIFY(QFile::exists(item.entryPath()));
        // Gives write permission back so that QTemporaryDir can delete the folder and its entry.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void aFileInPlaceOfTheFolderFails() {
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("autostart"));
        // A plain file under the folder's name blocks it for root too, so this test needs no skip.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Couldn't"));
        QVERIFY(!LoginItem(folder, QStringLiteral("/usr/bin/murvane")).apply(true));
    }

    void soundSettingsPreferTheRunningDesktop_data() {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("started");
        const QStringList all{QStringLiteral("gnome-control-center"),
                              QStringLiteral("systemsettings"), QStringLiteral("pavucontrol")};
        // The desktop may be a list separated by colons, and "GNOME" counts as one part of it. All
        // three programs are installed here, so the desktop alone decides.
        QTest::newRow("GNOME") << QStringLiteral("ubuntu:GNOME") << all
                               << QStringLiteral("gnome-control-center sound");
        QTest::newRow("KDE") << QStringLiteral("KDE") << all
                             << QStringLiteral("systemsettings kcm_pulseaudio");
        QTest::newRow("XFCE") << QStringLiteral("XFCE") << all << QStringLiteral("pavucontrol");
        QTest::newRow("unknown desktop, mixer only")
            << QStringLiteral("i3") << QStringList{QStringLiteral("pavucontrol")}
            << QStringLiteral("pavucontrol");
        // An empty expected text means that openSoundSettings returns false and nothing is
        // started.
        QTest::newRow("nothing installed") << QStringLiteral("GNOME") << QStringList() << QString();
    }
    void soundSettingsPreferTheRunningDesktop() {
        QFETCH(QString, desktop);
        QFETCH(QStringList, installed);
        QFETCH(QString, started);
        QString ran;
        const SystemSettingsOpener opener(
            [&installed](const QString& program) {
                return installed.contains(program) ? QStringLiteral("/usr/bin/") + program
                                                   : QString();
            },
            [&ran](const QString& path, const QStringList& arguments) {
                // Records the call as one text: "/usr/bin/systemsettings" with "kcm_pulseaudio"
                // becomes "systemsettings kcm_pulseaudio". If no program is started, the text
                // stays empty.
                ran = (QStringList{QFileInfo(path).fileName()} + arguments).join(u' ');
                return true;
            },
            desktop);
        QCOMPARE(opener.openSoundSettings(), !started.isEmpty());
        QCOMPARE(ran, started);
    }
};

QTEST_MAIN(TestLoginItem)
#include "tst_LoginItem.moc"
