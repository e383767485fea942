// The repository carries its own test data: the folder the tests read lies inside the source
// tree, each of its files is named in its README, and nothing the build or the README reads
// points outside the repository.
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

class TestTestData : public QObject {
    Q_OBJECT
private slots:
    void testDataLiesInTheRepository() {
        // The canonical path has links and ".." resolved, so a data folder that is only linked
        // into the tree shows its real place. It is empty for a path that does not exist, hence
        // the check on data below.
        const QString source = QFileInfo(QStringLiteral(MURVANE_SOURCE_DIR)).canonicalFilePath();
        const QString data =
            QFileInfo(QFileInfo(TestSupport::testData(QStringLiteral("README.md"))).path())
                .canonicalFilePath();
        QVERIFY(!data.isEmpty());
        // The slash keeps a sibling folder from passing: "/work/repo-data" starts with
        // "/work/repo" but not with "/work/repo/".
        QVERIFY2(data.startsWith(source + QLatin1Char('/')), qPrintable(data));

        QFile readme(QDir(data).filePath(QStringLiteral("README.md")));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(readme.readAll());
        QVERIFY(text.contains(QStringLiteral("licence")));
        const QStringList files = QDir(data).entryList(QDir::Files);
        QVERIFY(files.contains(QStringLiteral("speech-en-11s.wav")));
        for (const QString& file : files) {
            // The backquotes make the whole name count: `a.wav` is not found in a README that
            // names only `extra.wav`.
            if (file != QStringLiteral("README.md"))
                QVERIFY2(text.contains(QLatin1Char('`') + file + QLatin1Char('`')),
                         qPrintable(file));
        }
    }

    void nothingReadsAFolderBesideTheRepository() {
        const QDir source(QStringLiteral(MURVANE_SOURCE_DIR));
        QStringList files{source.filePath(QStringLiteral("README.md"))};
        for (const QString& folder :
             {QStringLiteral("docs"), QStringLiteral("scripts"), QStringLiteral("bench"),
              QStringLiteral("tests"), QStringLiteral("src"), QStringLiteral(".ci")}) {
            // The files are gathered folder by folder and not from the root, so build outputs and
            // other folders at the top stay out of the search.
            QDirIterator it(source.filePath(folder), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
        }
        files << source.filePath(QStringLiteral("CMakeLists.txt"));
        for (const QString& path : files) {
            // Audio and binary files hold no paths to read. This file is left out because it
            // contains the very strings searched for; comparing QFileInfo objects matches the file
            // even if its path is spelled differently.
            if (path.endsWith(QStringLiteral(".bin")) || path.endsWith(QStringLiteral(".wav")) ||
                QFileInfo(path) == QFileInfo(QStringLiteral(__FILE__)))
                continue;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray text = file.readAll();
            // The first string catches a relative step out of the repository, the second the same
            // folder reached by any other prefix, such as an absolute path.
            QVERIFY2(!text.contains("../shared/") && !text.contains("shared/testdata"),
                     qPrintable(path));
        }
    }
};

QTEST_GUILESS_MAIN(TestTestData)
#include "tst_TestData.moc"
