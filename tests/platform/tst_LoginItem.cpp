#include "platform/LoginItem.h"
#include "platform/SystemSettingsOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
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
        QTest::newRow("quote, dollar, backquote")
            << QStringLiteral("/x/a\"b$c`d")
            << OptionalText(QStringLiteral("\"/x/a\\\\\"b\\\\$c\\\\`d\""));
        QTest::newRow("backslash")
            << QStringLiteral("/x/a\\b") << OptionalText(QStringLiteral("\"/x/a\\\\\\\\b\""));
        QTest::newRow("percent") << QStringLiteral("/x/100%")
                                 << OptionalText(QStringLiteral("/x/100%%"));
        QTest::newRow("percent quoted")
            << QStringLiteral("/x/a b%u") << OptionalText(QStringLiteral("\"/x/a b%%u\""));
        QTest::newRow("newline") << QStringLiteral("/x/a\nb") << OptionalText();
    }
    void execQuotesWhatTheShellWouldSplit() {
        QFETCH(QString, program);
        QFETCH(OptionalText, exec);
        QCOMPARE(LoginItem::execArgument(program), exec);
    }

    void entryIsWrittenAndRemoved() {
        QTemporaryDir home;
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
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Couldn't"));
        QVERIFY(!item.apply(false));
        QVERIFY(QFile::exists(item.entryPath()));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void aFileInPlaceOfTheFolderFails() {
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("autostart"));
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
        QTest::newRow("GNOME") << QStringLiteral("ubuntu:GNOME") << all
                               << QStringLiteral("gnome-control-center sound");
        QTest::newRow("KDE") << QStringLiteral("KDE") << all
                             << QStringLiteral("systemsettings kcm_pulseaudio");
        QTest::newRow("XFCE") << QStringLiteral("XFCE") << all << QStringLiteral("pavucontrol");
        QTest::newRow("unknown desktop, mixer only")
            << QStringLiteral("i3") << QStringList{QStringLiteral("pavucontrol")}
            << QStringLiteral("pavucontrol");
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
