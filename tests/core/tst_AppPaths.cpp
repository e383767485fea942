#include "core/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

class TestAppPaths : public QObject {
    Q_OBJECT
private slots:
    // A private folder is the user's alone: made 0700, an existing one closed again, and one
    // that another user owns (or that is not a folder) refused.
    void privateFolders() {
        QTemporaryDir base;
        const QString made = base.filePath(QStringLiteral("a/b/made"));
        QVERIFY(AppPaths::ensurePrivateFolder(made));
        QCOMPARE(modeOf(made), mode_t(0700));

        const QString open = base.filePath(QStringLiteral("open"));
        QVERIFY(QDir().mkpath(open));
        QCOMPARE(::chmod(QFile::encodeName(open).constData(), 0777), 0);
        QVERIFY(AppPaths::ensurePrivateFolder(open));
        QCOMPARE(modeOf(open), mode_t(0700));

        const QString file = base.filePath(QStringLiteral("file"));
        QVERIFY(QFile(file).open(QIODevice::WriteOnly));
        QVERIFY(!AppPaths::ensurePrivateFolder(file));

        // A link to a folder of ours serves only where links are followed.
        const QString link = base.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(made, link));
        QVERIFY(!AppPaths::ensurePrivateFolder(link, AppPaths::Links::refused));
        QVERIFY(AppPaths::ensurePrivateFolder(link));

        if (::getuid() != 0)
            QSKIP("making another user's folder needs root");
        const QString others = base.filePath(QStringLiteral("others"));
        QVERIFY(QDir().mkpath(others));
        QCOMPARE(::chmod(QFile::encodeName(others).constData(), 0755), 0);
        QCOMPARE(::chown(QFile::encodeName(others).constData(), 65534, 65534), 0);
        QVERIFY(!AppPaths::ensurePrivateFolder(others));
        QCOMPARE(modeOf(others), mode_t(0755)); // left as it was
    }
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_AppPaths.moc"
