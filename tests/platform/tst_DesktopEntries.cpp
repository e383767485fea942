/*
 * Checks how DesktopEntries matches a window's instance and class to a .desktop file, notices
 * entries written after its first lookup, and loads icons. initTestCase fills two temporary
 * folders once, and each row of the matching test builds a new DesktopEntries over them, the user
 * folder first. The test for later entries uses a folder of its own, because it writes there while
 * its object is alive. A failed QVERIFY in a helper leaves only that helper, so the calling test
 * runs on, already marked as failed.
 */
#include "platform/DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Makes missing parent folders first, so a path such as "kde/editor.desktop" works. The file is
// closed on return, which puts the whole text on disk before the caller looks anything up.
void writeEntry(const QString& path, const QString& body) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(body.toUtf8());
}

// Dates a folder and the folders in it two seconds back, as if written a while ago: a change
// made now shows in their times even where those have a resolution of a second.
void ageFolders(const QString& root) {
    // Only the root and its direct subfolders are dated, not deeper ones.
    QStringList folders{root};
    for (const QFileInfo& sub : QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        folders.append(sub.filePath());
    for (const QString& folder : folders) {
        // Whole seconds only: a folder changed at 1000.7 is dated 998.0, so a write in that same
        // second still gives a different time.
        const qint64 earlier = QFileInfo(folder).lastModified().toSecsSinceEpoch() - 2;
        const timespec times[2] = {{earlier, 0}, {earlier, 0}};
        QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
    }
}

} // namespace

class TestDesktopEntries : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(m_user.isValid() && m_system.isValid());
        const QString app = QStringLiteral("[Desktop Entry]\nType=Application\n");
        // The same id exists in both folders under different names. Rows that expect "Notes
        // (mine)" show that the folder listed first wins.
        writeEntry(m_user.filePath("org.example.Notes.desktop"),
                   app + "Name=Notes (mine)\nIcon=notes\n");
        writeEntry(m_system.filePath("org.example.Notes.desktop"), app + "Name=Notes\n");
        writeEntry(m_system.filePath("kde/editor.desktop"),
                   app + "Name=Editor\nName[de]=Bearbeiter\nStartupWMClass=EditorMain\n");
        writeEntry(m_system.filePath("firefox-esr.desktop"),
                   app + "Name=Firefox ESR\nStartupWMClass=Firefox-esr\n");
        writeEntry(m_system.filePath("gone.desktop"), app + "Name=Gone\nHidden=true\n");
        writeEntry(m_system.filePath("link.desktop"), "[Desktop Entry]\nType=Link\nName=L\n");
        // No group header, an empty key and an unclosed bracket: this file lies in the folder
        // during every matching row and must not disturb the other lookups.
        writeEntry(m_system.filePath("broken.desktop"), "no group at all\n=\n[");
    }

    void findsTheEntryOfAWindowClass_data() {
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QString>("wmClass");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        // The class differs in case from both the StartupWMClass "Firefox-esr" and the id
        // "firefox-esr", so an exact comparison would find nothing.
        QTest::newRow("StartupWMClass, any case") << "navigator"
                                                  << "firefox-ESR"
                                                  << "firefox-esr"
                                                  << "Firefox ESR";
        // The id joins the subfolder and the file name with a dash: "kde/editor.desktop" becomes
        // "kde-editor".
        QTest::newRow("entry in a subfolder") << "x"
                                              << "EditorMain"
                                              << "kde-editor"
                                              << "Editor";
        QTest::newRow("id by its last part") << "notes"
                                             << "Notes"
                                             << "org.example.Notes"
                                             << "Notes (mine)";
        QTest::newRow("instance when the class says nothing") << "org.example.notes"
                                                              << ""
                                                              << "org.example.Notes"
                                                              << "Notes (mine)";
        QTest::newRow("hidden entry") << "gone"
                                      << "Gone"
                                      << ""
                                      << "";
        QTest::newRow("not an application") << "link"
                                            << "Link"
                                            << ""
                                            << "";
        QTest::newRow("unknown") << "other"
                                 << "Other"
                                 << ""
                                 << "";
    }
    void findsTheEntryOfAWindowClass() {
        QFETCH(QString, instance);
        QFETCH(QString, wmClass);
        QFETCH(QString, id);
        QFETCH(QString, name);
        DesktopEntries entries({m_user.path(), m_system.path()});
        const auto entry = entries.findForWindowClass(instance, wmClass);
        // An empty id in a row means that no entry may be found.
        QCOMPARE(entry.has_value(), !id.isEmpty());
        if (entry) {
            QCOMPARE(entry->id, id);
            QCOMPARE(entry->name, name);
        }
    }

    void anEntryAddedLaterIsFound_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("in the folder") << "late.desktop";
        // This write changes the time of "kde" but not of the root, so looking at the root alone
        // would miss it.
        QTest::newRow("in a subfolder") << "kde/late.desktop";
        QTest::newRow("in a new subfolder") << "new/late.desktop";
    }
    void anEntryAddedLaterIsFound() {
        QFETCH(QString, path);
        const QString app = QStringLiteral("[Desktop Entry]\nType=Application\n");
        QTemporaryDir folder;
        writeEntry(folder.filePath("kde/first.desktop"),
                   app + "Name=First\nStartupWMClass=First\n");
        // Must come after the first write and before the first lookup, or the late entry could
        // leave the folder times looking unchanged.
        ageFolders(folder.path());
        DesktopEntries entries({folder.path()});
        QVERIFY(entries.findForWindowClass("first", "First"));
        // This miss must not be remembered, since the same lookup has to succeed after the next
        // write.
        QVERIFY(!entries.findForWindowClass("late", "Late"));
        writeEntry(folder.filePath(path), app + "Name=Late\nStartupWMClass=Late\n");
        const auto late = entries.findForWindowClass("late", "Late");
        QVERIFY(late);
        QCOMPARE(late->name, QStringLiteral("Late"));
    }

    void iconsLoadFromFilesButNeverFromPathsHiddenInNames() {
        QTemporaryDir folder;
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(folder.filePath("icon.png")));
        // 64 is asked for, but the 16-pixel image comes back in its own size, not enlarged.
        QCOMPARE(DesktopEntries::loadIcon(folder.filePath("icon.png"), 64).size(), QSize(16, 16));
        QVERIFY(DesktopEntries::loadIcon(folder.filePath("missing.png"), 64).isNull());
        QVERIFY(DesktopEntries::loadIcon(QStringLiteral("../../icon"), 64).isNull());
        QVERIFY(DesktopEntries::loadIcon(QString(), 64).isNull());
    }

private:
    QTemporaryDir m_user;
    QTemporaryDir m_system;
};

QTEST_MAIN(TestDesktopEntries)
#include "tst_DesktopEntries.moc"
