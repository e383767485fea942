/*
 * Checks the colours, font weights and sizes that MRVDesign hands out, and how FontLoader
 * registers font files, judged by the number of newly added faces it returns. Registered fonts
 * belong to the whole process, so the order of the tests matters: Qt Test runs them as declared,
 * and the weight and size tests use the faces added by the first registration.
 */
#include "ui/FontLoader.h"
#include "ui/MRVDesign.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

// Lets the weight be used as a column type by addColumn() and QFETCH.
Q_DECLARE_METATYPE(MRVDesign::Weight)

class TestDesignSystem : public QObject {
    Q_OBJECT
private slots:
    void paletteValues() {
        QCOMPARE(MRVDesign::paper, QColor(Qt::white));
        QCOMPARE(MRVDesign::red, QColor(0xDC, 0x26, 0x26));
        QCOMPARE(MRVDesign::cream.name(), QStringLiteral("#f6f1e7"));
        QCOMPARE(MRVDesign::positive.name(), QStringLiteral("#1a6e38"));
        // Equal channels mean a grey without any tint, and alpha 255 an opaque one. The exact
        // shades are left open.
        for (const QColor& grey :
             {MRVDesign::ink, MRVDesign::ink2, MRVDesign::inkSoft, MRVDesign::inkMute}) {
            QCOMPARE(grey.red(), grey.green());
            QCOMPARE(grey.green(), grey.blue());
            QCOMPARE(grey.alpha(), 255);
        }
    }

    void bundledFontsRegisterOnce() {
        // Expects every bundled face to be new, so nothing in this process may register them
        // earlier.
        QCOMPARE(FontLoader::registerFonts(QStringLiteral(":/fonts"), FontLoader::bundledFonts()),
                 FontLoader::bundledFonts().size());
        QVERIFY(QFontDatabase::families().contains(QString::fromLatin1(MRVDesign::fontFamily)));
        QVERIFY(QFontDatabase::styles(QString::fromLatin1(MRVDesign::fontFamily)).size() >= 6);
        // A second registration only notes that the faces are there already.
        QCOMPARE(FontLoader::registerFonts(QStringLiteral(":/fonts"), FontLoader::bundledFonts()),
                 0);
    }

    // The folder holds Face.otf but no Face.ttf, so the loader has to try the second suffix. The
    // result is 1 of 2: Face counts as new although its contents are a bold face registered
    // before, and Absent adds nothing.
    void otfIsTheFallbackAndMissingFontsAreOnlyLogged() {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(QStringLiteral(":/fonts/Gabarito_700Bold.ttf"),
                            dir.filePath(QStringLiteral("Face.otf"))));
        // Has to come before the call. It also makes the test fail if the message never appears.
        QTest::ignoreMessage(QtCriticalMsg, "missing bundled font: Absent");
        QCOMPARE(FontLoader::registerFonts(dir.path(),
                                           {QStringLiteral("Face"), QStringLiteral("Absent")}),
                 1);
    }

    // After bundledFontsRegisterOnce: the faces are registered.
    void weightsMeanOneFaceEverywhere_data() {
        QTest::addColumn<MRVDesign::Weight>("weight");
        QTest::addColumn<int>("qtWeight");
        QTest::newRow("regular") << MRVDesign::Weight::regular << int(QFont::Normal);
        QTest::newRow("medium") << MRVDesign::Weight::medium << int(QFont::Medium);
        QTest::newRow("semibold") << MRVDesign::Weight::semibold << int(QFont::DemiBold);
        QTest::newRow("bold") << MRVDesign::Weight::bold << int(QFont::Bold);
        QTest::newRow("heavy") << MRVDesign::Weight::heavy << int(QFont::ExtraBold);
        QTest::newRow("black") << MRVDesign::Weight::black << int(QFont::Black);
    }
    void weightsMeanOneFaceEverywhere() {
        QFETCH(MRVDesign::Weight, weight);
        QFETCH(int, qtWeight);
        for (const QFont& font : {MRVDesign::gabarito(13, weight), MRVDesign::system(13, weight),
                                  MRVDesign::monospaced(13, weight)})
            QCOMPARE(int(font.weight()), qtWeight);
        // QFont only repeats the weight that was asked for, while QFontInfo tells which face was
        // really matched. A missing face would show up here and not in the loop above.
        QCOMPARE(int(QFontInfo(MRVDesign::gabarito(13, weight)).weight()), qtWeight);
    }

    // Qt sets text at whole pixels: a fractional size takes the nearest one, halves up.
    void fractionalSizesTakeTheNearestWholePixel() {
        const QString sample = QStringLiteral("Transcripts and statistics");
        const auto width = [&](double size) {
            return QFontMetricsF(MRVDesign::gabarito(size, MRVDesign::Weight::regular))
                .horizontalAdvance(sample);
        };
        // Taken together, the two checks pin the rounding: 9.5 is wider than 9, so it is not cut
        // down, and exactly as wide as 10, so it is not set at a fractional size.
        QVERIFY(width(9) < width(9.5));
        QCOMPARE(width(9.5), width(10));
        QCOMPARE(QFontInfo(MRVDesign::gabarito(14, MRVDesign::Weight::regular)).pixelSize(), 14);
    }
};

QTEST_MAIN(TestDesignSystem)
#include "tst_DesignSystem.moc"
