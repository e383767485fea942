/*
 * Checks that JSON written to disk reads back unchanged, and that reading tells a missing file
 * from a damaged one. Each test works in its own temporary folder, so no files pass between them.
 * The damaged contents come from a table whose rows all run through one test body.
 */
#include "core/JsonFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

class TestJsonFile : public QObject {
    Q_OBJECT
private slots:
    void writesSortedPrettyJsonAndReadsItBack() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("index.json"));
        QJsonObject object{{"zeta", 1}, {"alpha", QJsonArray{1, 2}}};
        QVERIFY(JsonFile::write(path, QJsonDocument(object)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.indexOf("alpha") < text.indexOf("zeta"));
        QVERIFY(text.contains('\n'));
        const auto result = JsonFile::read(path, JsonFile::TopLevel::object);
        QCOMPARE(result.status, JsonFile::ReadStatus::ok);
        QCOMPARE(result.document.object(), object);
    }

    void missingFileIsNotAnError() {
        QTemporaryDir dir;
        const auto result =
            JsonFile::read(dir.filePath(QStringLiteral("none.json")), JsonFile::TopLevel::array);
        QCOMPARE(result.status, JsonFile::ReadStatus::missing);
    }

    void badFilesAreMovedAsideNotDeleted_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("truncated") << QByteArray("[{\"id\": 1");
        // The length 9 is given because the content starts with a zero byte: two escaped bytes
        // plus seven letters. Without it the array would end at that first byte and be empty.
        QTest::newRow("not json") << QByteArray("\x00\x01garbage", 9);
        // Parses as JSON, but the read asks for an array, so a whole object is quarantined too.
        QTest::newRow("wrong top level") << QByteArray("{\"a\": 1}");
    }
    void badFilesAreMovedAsideNotDeleted() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("format-history.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing flushes the buffered bytes, so the read below finds the full content.
        file.close();

        const auto result = JsonFile::read(path, JsonFile::TopLevel::array);
        QCOMPARE(result.status, JsonFile::ReadStatus::quarantined);
        QVERIFY(!QFile::exists(path));
        QVERIFY(result.quarantinedTo.startsWith(path + QStringLiteral(".corrupt-")));
        QFile moved(result.quarantinedTo);
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), content);
    }
};

QTEST_GUILESS_MAIN(TestJsonFile)
#include "tst_JsonFile.moc"
