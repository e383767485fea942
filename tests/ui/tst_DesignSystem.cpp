#include "ui/FontLoader.h"
#include "ui/MRVDesign.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

class TestDesignSystem : public QObject {
    Q_OBJECT
private slots:
    void paletteValues() {
        QCOMPARE(MRVDesign::paper, QColor(Qt::white));
        QCOMPARE(MRVDesign::red, QColor(0xDC, 0x26, 0x26));
        QCOMPARE(MRVDesign::cream.name(), QStringLiteral("#f6f1e7"));
        QCOMPARE(MRVDesign::positive.name(), QStringLiteral("#1a6e38"));
        for (const QColor& grey :
             {MRVDesign::ink, MRVDesign::ink2, MRVDesign::inkSoft, MRVDesign::inkMute}) {
            QCOMPARE(grey.red(), grey.green());
            QCOMPARE(grey.green(), grey.blue());
            QCOMPARE(grey.alpha(), 255);
        }
    }

    void bundledFontsRegisterOnce() {
        QCOMPARE(FontLoader::registerFonts(QStringLiteral(":/fonts"), FontLoader::bundledFonts()),
                 FontLoader::bundledFonts().size());
        QVERIFY(QFontDatabase::families().contains(QString::fromLatin1(MRVDesign::fontFamily)));
        QVERIFY(QFontDatabase::styles(QString::fromLatin1(MRVDesign::fontFamily)).size() >= 6);
        // A second registration only notes that the faces are there already.
        QCOMPARE(FontLoader::registerFonts(QStringLiteral(":/fonts"), FontLoader::bundledFonts()),
                 0);
    }

    void otfIsTheFallbackAndMissingFontsAreOnlyLogged() {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(QStringLiteral(":/fonts/Gabarito_700Bold.ttf"),
                            dir.filePath(QStringLiteral("Face.otf"))));
        QTest::ignoreMessage(QtCriticalMsg, "missing bundled font: Absent");
        QCOMPARE(FontLoader::registerFonts(dir.path(),
                                           {QStringLiteral("Face"), QStringLiteral("Absent")}),
                 1);
    }
};

QTEST_MAIN(TestDesignSystem)
#include "tst_DesignSystem.moc"
