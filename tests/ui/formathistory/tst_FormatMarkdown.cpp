/*
 * Pins down which characters at the start of a line normalizeBullets() turns into "- " and what it
 * leaves alone, by exact input and output. A separate test checks that text without such bullets
 * comes back byte for byte.
 */
#include "ui/formathistory/FormatMarkdown.h"

#include <QTest>

class TestFormatMarkdown : public QObject {
    Q_OBJECT

private slots:
    void normalizeBullets_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("bullet") << "\u2022 Apples"
                                << "- Apples";
        QTest::newRow("indent kept") << "  \u2023 Pears"
                                     << "  - Pears";
        QTest::newRow("tab indent") << "\t\u25CF Plums"
                                    << "\t- Plums";
        QTest::newRow("no space after") << "\u2022Figs"
                                        << "- Figs";
        QTest::newRow("spaces collapse") << "\u25AA   Dates"
                                         << "- Dates";
        // Spaces after the bullet are dropped but a tab is not, so it follows the new space.
        QTest::newRow("tab after stays") << "\u2219\tKiwis"
                                         << "- \tKiwis";
        QTest::newRow("bare bullet") << "\u2022"
                                     << "- ";
        QTest::newRow("middle dot mid-line") << "Price \u00B7 5"
                                             << "Price \u00B7 5";
        // The same dot stays when it stands inside a line, as in the price above.
        QTest::newRow("middle dot leads") << "\u00B7 Item"
                                          << "- Item";
        QTest::newRow("markdown marker") << "- Limes"
                                         << "- Limes";
        QTest::newRow("white bullet") << "\u25E6 Nope"
                                      << "\u25E6 Nope";
        // Spaces and tabs count as indent; a no-break space does not, so the bullet no longer
        // leads the line.
        QTest::newRow("no-break space ends indent") << "\u00A0\u2022 Nope"
                                                    << "\u00A0\u2022 Nope";
        QTest::newRow("only indent") << " \t "
                                     << " \t ";
        // The accent combines with the bullet into one visible character, which is then no plain
        // bullet.
        QTest::newRow("bullet with combining mark") << "\u2022\u0301 x"
                                                    << "\u2022\u0301 x";
        QTest::newRow("two lines") << "\u2022 a\n\u2022 b"
                                   << "- a\n- b";
        // Only a lone LF starts a new line here, so the second bullet counts as mid-line and
        // stays.
        QTest::newRow("CRLF joins the lines") << "\u2022 a\r\n\u2022 b"
                                              << "- a\r\n\u2022 b";
        QTest::newRow("empty lines and trailing LF") << "\u2022 a\n\n\n  \u25CF b\n"
                                                     << "- a\n\n\n  - b\n";
        QTest::newRow("empty") << ""
                               << "";
    }
    void normalizeBullets() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(FormatMarkdown::normalizeBullets(in), out);
    }

    void textWithoutBulletsIsTheSameBytes() {
        // Mixed line ends, blank lines and both ASCII list markers must survive untouched.
        const QString text = QStringLiteral("# Title\r\n\n\n- one\n* two\n1. three\n\n");
        const QString same = FormatMarkdown::normalizeBullets(text);
        QCOMPARE(same.toUtf8(), text.toUtf8());
    }
};

QTEST_GUILESS_MAIN(TestFormatMarkdown)
#include "tst_FormatMarkdown.moc"
