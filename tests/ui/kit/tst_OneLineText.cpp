#include "ui/MRVDesign.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/kit/OneLineText.h"

#include <QApplication>
#include <QTest>

// One line of text costs what a line shows: a text longer than a line's worth is elided and
// measured from its start, with the result a full measure gives whenever that start is wider
// than the room.
class TestOneLineText : public QObject {
    Q_OBJECT

    static QFont font() { return MRVDesign::gabarito(12, MRVDesign::Weight::regular); }

private slots:
    void elidedAsAWholeMeasure_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        const QString words = QStringLiteral("please send the report to Maria ");
        QTest::newRow("short, fits") << QStringLiteral("Firefox") << 200;
        QTest::newRow("short, cut") << QStringLiteral("Mozilla Firefox Nightly") << 60;
        QTest::newRow("at the length") << QString(OneLineText::shownLength, u'a') << 300;
        QTest::newRow("one past") << QString(OneLineText::shownLength + 1, u'a') << 300;
        QTest::newRow("a megabyte") << words.repeated(32'000) << 420;
        QTest::newRow("a megabyte, no room") << words.repeated(32'000) << 0;
        QTest::newRow("pair across the length")
            << QString(OneLineText::shownLength - 1, u'x') + QStringLiteral("\U0001F600x") << 300;
    }

    void elidedAsAWholeMeasure() {
        QFETCH(QString, text);
        QFETCH(int, width);
        const QFontMetrics metrics(font());
        const QFontMetricsF exact(font());
        QCOMPARE(OneLineText::elided(metrics, text, width),
                 metrics.elidedText(text, Qt::ElideRight, width));
        QCOMPARE(OneLineText::elided(exact, text, width),
                 exact.elidedText(text, Qt::ElideRight, width));
        const QString head = OneLineText::head(text);
        QVERIFY(text.startsWith(head));
        QVERIFY(head.size() <= OneLineText::shownLength);
        QVERIFY(head.isEmpty() || !head.back().isHighSurrogate());
        if (text.size() <= OneLineText::shownLength)
            QCOMPARE(OneLineText::advance(exact, text), exact.horizontalAdvance(text));
        else
            QVERIFY(OneLineText::advance(exact, text) > 4000);
    }

    // A start that fits (here: marks that take no room) still ends in "…" when the text goes
    // on past it.
    void narrowStartStillSaysItGoesOn() {
        const QString text =
            QString(OneLineText::shownLength, QChar(0x200B)) + QStringLiteral("end");
        const QString shown = OneLineText::elided(QFontMetrics(font()), text, 300);
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QVERIFY(!shown.contains(QStringLiteral("end")));
    }

    // The label shows, measures and reports a megabyte as it would the start of it.
    void labelOfAMegabyte() {
        const QString text = QStringLiteral("What the format does to the text ").repeated(32'000);
        ElidedLabel label(font(), Qt::black);
        label.setText(text);
        label.resize(300, label.sizeHint().height());
        QCOMPARE(label.shownText(), label.fontMetrics().elidedText(text, Qt::ElideRight, 300));
        QVERIFY(label.sizeHint().width() > 4000);
        const QList<TextFit::Text> fit = label.textFit();
        QCOMPARE(fit.size(), 1);
        QCOMPARE(fit.first().text, text);
        QVERIFY(fit.first().elided);
    }
};

QTEST_MAIN(TestOneLineText)
#include "tst_OneLineText.moc"
