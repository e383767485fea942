#include "core/SaveFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A file is written whole or not at all, and a failure says why.
class TestSaveFile : public QObject {
    Q_OBJECT

    static QByteArray contentOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void writesEveryPieceInOrder() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("index.json"));
        QVERIFY(
            SaveFile::write(path, {QByteArray("[\n"), QByteArray(70000, 'x'), QByteArray("]")}));
        QCOMPARE(contentOf(path), QByteArray("[\n") + QByteArray(70000, 'x') + QByteArray("]"));
    }

    // No room (the size limit stands in for a full disk): the write fails with the system's
    // reason and the previous file stays as it was, for a small text as for a large one (a
    // small one is where QSaveFile alone commits the cut-off text).
    void aWriteThatFindsNoRoomKeepsThePreviousFile_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("350 bytes") << 350;
        QTest::newRow("1 MB") << 1'000'000;
    }
    void aWriteThatFindsNoRoomKeepsThePreviousFile() {
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("index.json"));
        QVERIFY(SaveFile::write(path, QByteArray("[]")));
        QString why;
        {
            const TestSupport::FileSizeLimit full(100);
            QVERIFY(!SaveFile::write(path, QByteArray(size, 'x'), &why));
        }
        QCOMPARE(why, QStringLiteral("File too large"));
        QCOMPARE(contentOf(path), QByteArray("[]"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"index.json"});
    }
};

QTEST_GUILESS_MAIN(TestSaveFile)
#include "tst_SaveFile.moc"
