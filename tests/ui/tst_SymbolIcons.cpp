/*
 * Draws symbols into pixmaps and judges them by counting opaque pixels or probing single ones, so
 * no reference images are needed. The inked() helper renders at 96 pixels in black with the stroke
 * width of a weight, and the tests compare its counts between names and weights. Widths and the
 * result for an unknown name are asked of SymbolIcons directly.
 */
#include "ui/SymbolIcons.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

namespace {

// How many pixels of a 96-pixel drawing carry ink.
int inked(const QString& symbol, MRVDesign::Weight weight = MRVDesign::Weight::regular) {
    const QImage image =
        SymbolIcons::pixmap(symbol, Qt::black, 96, 1.0, SymbolIcons::strokeWidth(weight)).toImage();
    int count = 0;
    // A pixel counts once its alpha reaches 128, so faint antialiased edges are left out. A null
    // pixmap becomes an image of zero by zero, and the count is then 0.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 127 ? 1 : 0;
    return count;
}

} // namespace

// The symbol table: every name the views use draws, filled names fill, weights thicken.
class TestSymbolIcons : public QObject {
    Q_OBJECT
private slots:
    void everyNameDraws() {
        const QStringList names = SymbolIcons::names();
        QVERIFY(names.size() > 50);
        for (const QString& name : names) {
            // The name is the failure message in both checks, as the loop would not otherwise tell
            // which symbol failed.
            QVERIFY2(QFile::exists(SymbolIcons::resourcePath(name)), qPrintable(name));
            QVERIFY2(inked(name) > 30, qPrintable(name));
        }
    }

    void anUnknownNameDrawsNothingAndSaysSo() {
        // This has to come before the call that warns. It also makes the warning compulsory,
        // because QTest fails the test if the expected message never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no drawing for the symbol"));
        QVERIFY(SymbolIcons::pixmap(QStringLiteral("no.such.symbol"), Qt::black, 16).isNull());
    }

    void filledNamesFillWithTheirDetailsCutOut_data() {
        QTest::addColumn<QString>("outline");
        QTest::addColumn<QString>("filled");
        QTest::newRow("star") << QStringLiteral("star") << QStringLiteral("star.fill");
        QTest::newRow("heart") << QStringLiteral("heart") << QStringLiteral("heart.fill");
        QTest::newRow("person") << QStringLiteral("person.crop.circle")
                                << QStringLiteral("person.crop.circle.fill");
        QTest::newRow("triangle") << QStringLiteral("exclamationmark.triangle")
                                  << QStringLiteral("exclamationmark.triangle.fill");
    }
    void filledNamesFillWithTheirDetailsCutOut() {
        QFETCH(QString, outline);
        QFETCH(QString, filled);
        // With an outline of 1000 inked pixels the filled form needs more than 1300.
        QVERIFY(inked(filled) > 1.3 * inked(outline));
    }

    void checkmarkInAFilledCircleIsCutOut() {
        const QImage image =
            SymbolIcons::pixmap(QStringLiteral("checkmark.circle.fill"), Qt::black, 96).toImage();
        QCOMPARE(qAlpha(image.pixel(2, 2)), 0);     // outside the circle
        QVERIFY(qAlpha(image.pixel(48, 20)) > 200); // the disc
        // Ink is black throughout, so a check painted over the disc would be opaque here; alpha 0
        // proves a hole.
        QCOMPARE(qAlpha(image.pixel(53, 47)), 0);   // on the check's stroke
    }

    void heavierWeightsDrawThickerLines() {
        QVERIFY(inked(QStringLiteral("checkmark"), MRVDesign::Weight::heavy) >
                inked(QStringLiteral("checkmark"), MRVDesign::Weight::regular) * 1.3);
        // Size and weight are equal on both sides, so the difference comes from the symbols' own
        // shapes.
        QVERIFY(SymbolIcons::width(QStringLiteral("chevron.left"), 11, MRVDesign::Weight::bold) <
                SymbolIcons::width(QStringLiteral("doc.on.doc"), 11, MRVDesign::Weight::bold));
    }
};

QTEST_MAIN(TestSymbolIcons)
#include "tst_SymbolIcons.moc"
