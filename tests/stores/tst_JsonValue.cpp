/*
 * Checks the JSON parser and JsonWriter, with Qt's own parser as the reference. Good text must
 * give the same values as Qt, bad text must fail with a message, and randomly damaged text must
 * never be accepted where Qt refuses it. Further tests cut an array into runs, parse each run
 * separately and compare the result with a parse of the whole. Output of the writer is fed to Qt,
 * and also serves as input for the cutting tests.
 */
#include "stores/JsonValue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

class TestJsonValue : public QObject {
    Q_OBJECT
private slots:
    void readsWhatQtReads_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("escapes") << QByteArray(
            "[\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\", \"\\u00e9\\ud83d\\ude00\"]");
        QTest::newRow("UTF-8") << QByteArray("[\"caf\xc3\xa9 \xe0\xa4\xa8\xe0\xa4\xae\"]");
        // The last number is 2^53 + 1, which a double cannot hold exactly. Both sides are compared
        // as doubles, so both give the rounded value.
        QTest::newRow("numbers") << QByteArray("[0, -1, 12.5, 1e3, -2.5E-2, 9007199254740993]");
        QTest::newRow("nested and spaced")
            << QByteArray(" {\n\t\"a\" : [ true , false , null ] , \"b\":{}}\r\n");
    }
    // Array rows are compared element by element with Qt, as strings or as numbers, so new array
    // rows should hold only those two types. The one object row is checked against fixed
    // expectations instead.
    void readsWhatQtReads() {
        QFETCH(QByteArray, text);
        QString error;
        const auto value = JsonValue::parse(text, &error);
        QVERIFY2(value, qPrintable(error));
        const QJsonDocument expected = QJsonDocument::fromJson(text);
        if (expected.isArray()) {
            const QJsonArray array = expected.array();
            QCOMPARE(value->elements().size(), std::size_t(array.size()));
            for (qsizetype i = 0; i < array.size(); ++i) {
                const JsonValue& element = value->elements()[std::size_t(i)];
                if (array.at(i).isString())
                    QCOMPARE(element.toString(), array.at(i).toString());
                else
                    QCOMPARE(element.toDouble(), array.at(i).toDouble());
            }
        } else {
            QVERIFY(value->member("a")->elements()[0].toBool());
            QVERIFY(value->member("a")->elements()[2].isNull());
            QVERIFY(value->member("b")->isObject());
            // A name that is not there gives an empty result, not a null JSON value.
            QVERIFY(!value->member("c"));
        }
    }

    // toInteger goes by the value and not the spelling: 12.0 and 1e2 are whole, 12.5 is not. The
    // last number is above the 64-bit limit of about 9.2 × 10^18, so it parses but has no integer.
    void integers() {
        QString error;
        const auto value =
            JsonValue::parse("[12, 12.0, 12.5, -3, 1e2, 99999999999999999999]", &error);
        QVERIFY(value);
        const auto& e = value->elements();
        QCOMPARE(e[0].toInteger(), 12);
        QCOMPARE(e[1].toInteger(), 12);
        QCOMPARE(e[2].toInteger(), std::nullopt);
        QCOMPARE(e[3].toInteger(), -3);
        QCOMPARE(e[4].toInteger(), 100);
        QCOMPARE(e[5].toInteger(), std::nullopt);
    }

    void refusesBadText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << QByteArray("[{\"a\": 1");
        QTest::newRow("trailing text") << QByteArray("[] x");
        QTest::newRow("trailing comma") << QByteArray("[1,]");
        QTest::newRow("leading zero") << QByteArray("[01]");
        QTest::newRow("bare word") << QByteArray("[nope]");
        // The C++ escape puts a real line break inside the JSON string, where JSON allows only the
        // escaped form.
        QTest::newRow("control character") << QByteArray("[\"a\nb\"]");
        QTest::newRow("bad escape") << QByteArray("[\"\\x\"]");
        QTest::newRow("short unicode escape") << QByteArray("[\"\\u12\"]");
        QTest::newRow("invalid UTF-8") << QByteArray("[\"\xff\xfe\"]");
        // Balanced and valid as JSON; it is refused for its depth alone.
        QTest::newRow("nested 100 deep") << QByteArray(100, '[') + QByteArray(100, ']');
        QTest::newRow("unquoted name") << QByteArray("{a: 1}");
    }
    void refusesBadText() {
        QFETCH(QByteArray, text);
        QString error;
        QVERIFY(!JsonValue::parse(text, &error));
        // A refusal must always come with a message.
        QVERIFY(!error.isEmpty());
    }

    // Damaged index files: whatever the damage, the parser never accepts text that is not
    // JSON, and never reads past the end.
    void mutatedDocumentsAreNeverMisread() {
        const QByteArray original(
            "[{\"audioFileName\": \"a.m4a\", \"createdAt\": \"2026-01-02T03:04:05Z\", "
            "\"deliveredTo\": {\"appName\": \"Kate\", \"bundleID\": \"org.kde.kate\"}, "
            "\"duration\": 12.5, \"status\": {\"succeeded\": {\"_0\": \"caf\xc3\xa9 \\u00e9\"}}, "
            "\"online\": true, \"size\": 1024, \"language\": null}]");
        // The fixed seed yields the same damage on every run, so a failure can be repeated.
        QRandomGenerator random(20261216);
        for (int round = 0; round < 20000; ++round) {
            QByteArray text = original;
            const int edits = 1 + random.bounded(4);
            for (int e = 0; e < edits; ++e) {
                // bounded() needs a positive limit. Four edits remove at most 32 bytes, far fewer
                // than the original has, so the text never becomes empty here.
                const int at = random.bounded(int(text.size()));
                switch (random.bounded(3)) {
                case 0:
                    // Any byte may be put in, which also produces control characters and invalid
                    // UTF-8.
                    text[at] = char(random.bounded(256));
                    break;
                case 1:
                    text.remove(at, 1 + random.bounded(8));
                    break;
                default:
                    // The literal holds exactly eight characters, all with a meaning in JSON, and
                    // bounded(8) picks index 0 to 7. Changing the string means changing that
                    // number.
                    text.insert(at, "{[\"\\,:]}"[random.bounded(8)]);
                }
            }
            // The + 1 makes the full length possible, so some rounds test the edits without any
            // cut.
            const QByteArray cut = text.left(random.bounded(int(text.size()) + 1));
            QString error;
            // The check goes one way: what this parser accepts Qt must accept too. Refusing text
            // that Qt would take is allowed, as long as there is a message.
            if (JsonValue::parse(cut, &error)) {
                QJsonParseError qtError{};
                QJsonDocument::fromJson(cut, &qtError);
                QVERIFY2(qtError.error == QJsonParseError::NoError, cut.constData());
            } else {
                QVERIFY(!error.isEmpty());
            }
        }
    }

    // An array cut into runs reads as the same elements as the whole array; where a cut lands
    // inside an element (a text not laid out one element a line), a run fails rather than
    // reading a part of an element as one of its own.
    void runsReadTheSameElementsAsTheWholeArray_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("cutsCleanly");
        // Builds the array with JsonWriter, so the rows have the layout the program itself writes.
        // Each element carries its index as "n", which shows up any element lost, repeated or out
        // of order.
        const auto written = [](int count) {
            JsonWriter writer;
            writer.beginArray();
            for (int n = 0; n < count; ++n) {
                writer.beginObject();
                writer.key("inner");
                writer.beginObject();
                writer.key("text");
                // The string imitates the start of an element on a new line. The writer escapes
                // its line breaks, so this must not attract a cut.
                writer.value(QStringLiteral("line\n  {\n  { \"quoted\" ],"));
                writer.endObject();
                writer.key("n");
                writer.value(qint64(n));
                writer.endObject();
            }
            writer.endArray();
            return writer.text();
        };
        QTest::newRow("empty") << written(0) << true;
        QTest::newRow("one element") << written(1) << true;
        QTest::newRow("many elements") << written(200) << true;
        QTest::newRow("compact, nothing to cut at")
            << QByteArray("[{\"n\":0},{\"n\":1},{\"n\":2}]") << true;
        // The inner objects begin on a line with the same indent as the outer ones. They carry n =
        // 9, so a run that took one for an element of its own would put a 9 among the expected 0
        // and 1.
        QTest::newRow("nested objects laid out like elements")
            << QByteArray("[\n  {\"n\": 0, \"inner\": [\n  {\"n\": 9},\n  {\"n\": 9}]},\n"
                          "  {\"n\": 1, \"inner\": [\n  {\"n\": 9}]}\n]")
            << false;
        // Dropping the last 40 bytes removes the closing bracket, so the whole parse fails and the
        // runs must not all succeed either.
        QTest::newRow("truncated") << written(50).chopped(40) << false;
    }
    void runsReadTheSameElementsAsTheWholeArray() {
        QFETCH(QByteArray, text);
        QFETCH(bool, cutsCleanly);
        // Makes a callback that collects each element's "n" in the given list. Every element in
        // the rows needs that member, since the result of member() is dereferenced unchecked; -1
        // marks one that is not an integer.
        const auto numbers = [](QList<qint64>* out) {
            return [out](const JsonValue& element) {
                out->append(element.member("n")->toInteger().value_or(-1));
                return true;
            };
        };
        QList<qint64> whole;
        QString error;
        const bool wholeReads = JsonValue::parseArray(text, numbers(&whole), &error);
        for (int parts = 1; parts <= 5; ++parts) {
            const QList<QByteArrayView> runs = JsonValue::cutArray(text, parts);
            // The number of parts is an upper limit: a text may yield fewer runs, but at least
            // one.
            QVERIFY(runs.size() >= 1 && runs.size() <= parts);
            QByteArray joined;
            for (const QByteArrayView run : runs)
                joined += run.toByteArray();
            // The runs must join up to the exact text, with no byte dropped, repeated or moved at
            // a cut.
            QCOMPARE(joined, text);
            QList<qint64> read;
            bool every = true;
            // The parse call stands to the left of &&, so every run is parsed even after one has
            // failed. The two flags mark the first and the last run, and for a single run both are
            // true.
            for (qsizetype i = 0; i < runs.size(); ++i)
                every = JsonValue::parseArrayRun(runs[i], i == 0, i == runs.size() - 1,
                                                 numbers(&read)) &&
                        every;
            // If all runs read, they must agree with the whole array. A failing run is accepted
            // only when the row says cuts may land badly or the whole text does not parse.
            if (every) {
                QVERIFY(wholeReads);
                QCOMPARE(read, whole);
            } else {
                QVERIFY2(!cutsCleanly || !wholeReads, qPrintable(QString::number(parts)));
            }
        }
    }

    void writesJsonThatQtReadsBack() {
        JsonWriter writer;
        writer.beginArray();
        writer.beginObject();
        writer.key("empty");
        writer.beginObject();
        writer.endObject();
        writer.key("flag");
        writer.value(true);
        writer.key("number");
        writer.value(0.1);
        writer.key("size");
        // 2^60 is read back with toInteger below, so a large size must survive without passing
        // through a rounded form.
        writer.value(qint64(1) << 60);
        writer.key("text");
        // Covers characters that need an escape, among them \a, which has no short form in JSON,
        // and others beyond ASCII.
        writer.value(QStringLiteral("quote \" backslash \\ tab \t line\n bell \a é 😀"));
        writer.endObject();
        writer.beginArray();
        writer.endArray();
        writer.endArray();

        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(writer.text(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject object = document.array().at(0).toObject();
        QCOMPARE(object.value("empty").toObject(), QJsonObject());
        QCOMPARE(object.value("flag").toBool(), true);
        QCOMPARE(object.value("number").toDouble(), 0.1);
        QCOMPARE(object.value("size").toInteger(), qint64(1) << 60);
        QCOMPARE(object.value("text").toString(),
                 QStringLiteral("quote \" backslash \\ tab \t line\n bell \a é 😀"));
        QCOMPARE(document.array().at(1).toArray(), QJsonArray());
        // Qt ignores spacing, so the layout is checked on the text: two spaces per level, one
        // member a line, and an empty object closed on the same line.
        QVERIFY(writer.text().startsWith("[\n  {\n    \"empty\": {}"));
    }
};

QTEST_GUILESS_MAIN(TestJsonValue)
#include "tst_JsonValue.moc"
