/*
 * Checks the icon cache from both sides: what it answers from memory, and which PNG files lie in
 * its folder. Removing a file behind the cache's back tells the two apart, since an icon still
 * served then came from memory and a file that stays away was not written again. A direct store is
 * checked right after the call. A queued one goes through the shared file-write pool, so those
 * tests first wait for the pool and then let the event loop run before they look at the outcome.
 */
#include "core/WorkPools.h"
#include "delivery/AppIconCache.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace {

// One colour fills the whole image, so a pixel keeps its colour through scaling and any single one
// identifies the icon. The default side of 128 is twice the stored 64.
QImage square(QColor colour, int side = 128) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace

class TestAppIconCache : public QObject {
    Q_OBJECT
private slots:
    // The source is 300 pixels wide, so a result of 64 in memory and in the file shows that both
    // hold the scaled icon.
    void storesIconsAt64PointsAndServesThemAfterARestart() {
        QTemporaryDir root;
        {
            AppIconCache cache(root.path());
            cache.store(square(Qt::blue, 300), QStringLiteral("org.example.Writer"));
            QCOMPARE(cache.icon(QStringLiteral("org.example.Writer"))->size(), QSize(64, 64));
        }
        const QString file = root.filePath("org.example.Writer.png");
        QCOMPARE(QImage(file).size(), QSize(64, 64));

        // A second cache on the same folder stands for the restarted program: the first one ended
        // with its block, and the file is what it left behind.
        AppIconCache restarted(root.path());
        const auto icon = restarted.icon(QStringLiteral("org.example.Writer"));
        QVERIFY(icon);
        QCOMPARE(icon->pixelColor(10, 10), QColor(Qt::blue));
        QVERIFY(QFile::remove(file)); // served from memory from now on
        QVERIFY(restarted.icon(QStringLiteral("org.example.Writer")));
    }

    void anIconAlreadyStoredIsNotWrittenAgain() {
        QTemporaryDir root;
        AppIconCache cache(root.path());
        const QString file = root.filePath("app.png");
        // The file is removed between two stores of the same blue square: a second write would
        // bring it back. The red square under the same identifier must be written, so it is the
        // picture that decides, not the identifier alone.
        cache.store(square(Qt::blue), QStringLiteral("app"));
        QVERIFY(QFile::remove(file));
        cache.store(square(Qt::blue), QStringLiteral("app"));
        QVERIFY(!QFile::exists(file));
        cache.store(square(Qt::red), QStringLiteral("app"));
        QCOMPARE(QImage(file).pixelColor(1, 1), QColor(Qt::red));
    }

    void fileNamesComeFromTheIdentifier_data() {
        QTest::addColumn<QString>("bundleID");
        QTest::addColumn<QString>("fileName"); // empty: refused
        QTest::newRow("plain") << "unknown.4211"
                               << "unknown.4211.png";
        QTest::newRow("slash") << "a/b/c"
                               << "a-b-c.png";
        // The suffix is simply added: ".." becomes "...png", an ordinary file in the folder and
        // not a step up to the parent.
        QTest::newRow("dot dot") << ".."
                                 << "...png";
        QTest::newRow("backslash") << "a\\b"
                                   << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void fileNamesComeFromTheIdentifier() {
        QFETCH(QString, bundleID);
        QFETCH(QString, fileName);
        QTemporaryDir root;
        AppIconCache cache(root.path());
        cache.store(square(Qt::red), bundleID);
        if (fileName.isEmpty()) {
            QVERIFY(!cache.icon(bundleID));
            // A refused identifier leaves nothing in memory and no file of any name in the folder.
            QCOMPARE(QDir(root.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
            return;
        }
        // The whole listing is compared, so an extra file left beside the icon would fail too.
        // Hidden files are listed because "...png" starts with a dot.
        QCOMPARE(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{fileName});
        QVERIFY(cache.icon(bundleID));
    }

    // Memory goes by the identifier as given, the file by the name made from it. Both "a/b" and
    // "a-b" map to a-b.png, so the file holds the later green while "a/b" is still answered with
    // red.
    void identifiersThatDifferOnlyBySlashShareTheFileButNotTheMemoryEntry() {
        QTemporaryDir root;
        AppIconCache cache(root.path());
        cache.store(square(Qt::red), QStringLiteral("a/b"));
        cache.store(square(Qt::green), QStringLiteral("a-b"));
        QCOMPARE(cache.icon(QStringLiteral("a/b"))->pixelColor(1, 1), QColor(Qt::red));
        QCOMPARE(QImage(root.filePath("a-b.png")).pixelColor(1, 1), QColor(Qt::green));
    }

    void aFailedWriteKeepsTheEarlierIcon() {
        QTemporaryDir root;
        AppIconCache cache(root.filePath("icons"));
        // The cache made here does not create its folder, so it has to exist for the first store
        // to succeed.
        QVERIFY(QDir().mkpath(cache.rootPath()));
        cache.store(square(Qt::red), QStringLiteral("app"));
        QVERIFY(QDir(cache.rootPath()).removeRecursively());
        QFile blocker(cache.rootPath()); // a file where the folder was: every write fails
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        // The expected warning is announced before the call that logs it. QTest also fails the
        // test when an announced message does not come, so this checks the logging as well.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Icon write failed for app: "));
        cache.store(square(Qt::green), QStringLiteral("app"));
        // The failed green did not replace red: memory changes only with a write that succeeded.
        // An identifier without an earlier icon, as "new" below, stays unknown.
        QCOMPARE(cache.icon(QStringLiteral("app"))->pixelColor(1, 1), QColor(Qt::red));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Icon write failed for new: "));
        cache.store(square(Qt::green), QStringLiteral("new"));
        QVERIFY(!cache.icon(QStringLiteral("new")));
    }

    // The file of a store handed to the file-write thread lands, in the order asked, also when
    // the cache is gone first (the application ending right after a dictation); the icon is
    // served from memory once written.
    void aQueuedStoreIsWrittenInOrderAndLandsWhenTheCacheIsGone() {
        QTemporaryDir root;
        const QString file = root.filePath("app.png");
        {
            AppIconCache cache(root.path());
            // Two stores for one identifier: if the writes changed places, blue would be the icon
            // that remains.
            cache.storeSoon(square(Qt::blue), QStringLiteral("app"));
            cache.storeSoon(square(Qt::green), QStringLiteral("app"));
            QTRY_COMPARE(cache.icon(QStringLiteral("app"))->pixelColor(1, 1), QColor(Qt::green));
            QVERIFY(QFile::remove(file));
            QCOMPARE(cache.icon(QStringLiteral("app"))->pixelColor(1, 1), QColor(Qt::green));
            // The cache is destroyed right after this call, so the write has to finish without it.
            cache.storeSoon(square(Qt::red), QStringLiteral("gone"));
        }
        // The pool is emptied first, then whatever it posted to this thread is handled, with the
        // cache already gone.
        WorkPools::fileWrites().waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(QImage(root.filePath("gone.png")).pixelColor(1, 1), QColor(Qt::red));
    }

    // A write that fails on the file-write thread is logged and leaves memory as it was.
    void aQueuedStoreThatFailsKeepsNothing() {
        QTemporaryDir root;
        AppIconCache cache(root.filePath("icons")); // never made: every write fails
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Icon write failed for app: "));
        cache.storeSoon(square(Qt::red), QStringLiteral("app"));
        // The order matters: the write must have failed before the events it may have posted are
        // processed and memory is checked.
        WorkPools::fileWrites().waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(!cache.icon(QStringLiteral("app")));
    }

    // No temporary folder here: the path is in the home folder of the account running the test,
    // and the folder must exist once the shared cache has been asked for.
    void theSharedCacheLivesInTheDataFolder() {
        QCOMPARE(AppIconCache::shared().rootPath(),
                 QDir::homePath() + QStringLiteral("/.local/share/MRV Mac App/app-icons"));
        QVERIFY(QFileInfo(AppIconCache::shared().rootPath()).isDir());
    }
};

QTEST_MAIN(TestAppIconCache)
#include "tst_AppIconCache.moc"
