/*
 * Checks two static functions of RecordingsStore against tables of sample texts: one counts the
 * words of a text, the other names its language or none. Qt Test calls the _data method first and
 * then runs the method of the same name once per row, where QFETCH reads the columns by name. The
 * expected languages follow the script of a text rather than its vocabulary.
 */
#include "stores/RecordingsStore.h"

#include <QTest>

class TestTextAnalysis : public QObject {
    Q_OBJECT
private slots:
    void wordCount_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("words");
        QTest::newRow("empty") << QString() << qint64(0);
        QTest::newRow("only blanks, tabs, line breaks")
            << QStringLiteral(" \t\n\r\n \u2028") << qint64(0);
        QTest::newRow("blanks around and between")
            << QStringLiteral("  hello \n\n world \r\n") << qint64(2);
        QTest::newRow("comma without blank") << QStringLiteral("hello,world") << qint64(1);
        QTest::newRow("no-break space separates") << QStringLiteral("a\u00A0b") << qint64(2);
        QTest::newRow("ideographic space separates") << QStringLiteral("日本\u3000語") << qint64(2);
        QTest::newRow("accented word is one") << QStringLiteral("cafe\u0301 noir") << qint64(2);
        // The accent joins the blank into one visible character, yet the blank still separates a
        // from b. A count that walks over whole visible characters would find one word.
        QTest::newRow("combining mark on a blank stays a blank")
            << QStringLiteral("a \u0301b") << qint64(2);
        QTest::newRow("Devanagari") << QStringLiteral("नमस्ते दुनिया") << qint64(2);
        QTest::newRow("emoji") << QStringLiteral("👍🏽 ok") << qint64(2);
    }
    void wordCount() {
        QFETCH(QString, text);
        QFETCH(qint64, words);
        QCOMPARE(RecordingsStore::wordCount(text), words);
    }

    void detectLanguage_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("language"); // empty: none
        QTest::newRow("two English words") << QStringLiteral("hello world") << "en";
        QTest::newRow("six Devanagari") << QStringLiteral("नमस्ते") << "hi";
        // Four characters are too few here, while five of each script are enough in the tie row
        // below.
        QTest::newRow("four Tamil letters") << QStringLiteral("தமிழ") << "";
        // Seven Bengali characters win against 53 ASCII letters, so the larger count does not
        // simply decide.
        QTest::newRow("Bengali beats many ASCII")
            << QStringLiteral("আমারসোনারব").left(7) + QString(53, QLatin1Char('a')) << "bn";
        QTest::newRow("Devanagari and Tamil tie: Hindi")
            << QStringLiteral("कखगघङ") + QStringLiteral("கஙசஞட") << "hi";
        QTest::newRow("two letters and digits") << QStringLiteral("AB 123") << "";
        QTest::newRow("French mostly ASCII") << QStringLiteral("Ça été très bien fait") << "en";
        QTest::newRow("accents outweigh") << QStringLiteral("éèêëà ab") << "";
        // Over the whole text Hindi would lead by 600 to 500; en is expected because only the
        // beginning counts.
        QTest::newRow("English then Hindi past 500")
            << QString(500, QLatin1Char('e')) + QString(600, QChar(0x0915)) << "en";
        QTest::newRow("Persian") << QStringLiteral("سلام دنیا خوب") << "ur";
        QTest::newRow("Marathi") << QStringLiteral("माझे नाव आहे") << "hi";
        QTest::newRow("Assamese") << QStringLiteral("মোৰ নাম অসম") << "bn";
        QTest::newRow("white space only") << QStringLiteral(" \n\t") << "";
    }
    void detectLanguage() {
        QFETCH(QString, text);
        QFETCH(QString, language);
        const auto detected = RecordingsStore::detectLanguage(text);
        QCOMPARE(detected.value_or(QString()), language);
    }
};

QTEST_GUILESS_MAIN(TestTextAnalysis)
#include "tst_TextAnalysis.moc"
