/*
 * Checks the wrapping layout in two steps: a data table feeds sizes and a width to the static
 * arrange function, with a gap of 8, and then a FlowLayout places fixed-size widgets inside a
 * host. The second test repeats the table's 108-wide case shifted by margins, so the geometry of
 * real widgets must match the pure arrangement.
 */
#include "ui/kit/FlowLayout.h"

#include <QTest>
#include <QWidget>

#include <limits>

using Frames = QList<QRectF>;

// The wrapping row layout: the pure arrangement, and the layout placing real widgets.
class TestFlowLayout : public QObject {
    Q_OBJECT
private slots:
    void arrange_data() {
        QTest::addColumn<QList<QSizeF>>("sizes");
        QTest::addColumn<double>("width");
        QTest::addColumn<Frames>("frames");
        QTest::addColumn<QSizeF>("size");
        const double unbounded = std::numeric_limits<double>::infinity();
        const QList<QSizeF> three{{50, 20}, {50, 20}, {50, 20}};
        QTest::newRow("no children") << QList<QSizeF>() << 100.0 << Frames() << QSizeF(0, 0);
        // An item wider than the width still gets a place when its row is empty, and the reported
        // size is the item's 50, not the 10 on offer.
        QTest::newRow("one child")
            << QList<QSizeF>{{50, 20}} << 10.0 << Frames{{0, 0, 50, 20}} << QSizeF(50, 20);
        // 50 + 8 + 50 = 108, so the second item just fits. The third would end at 166 and drops to
        // y = 20 + 8 = 28.
        QTest::newRow("right edge exactly on the width stays")
            << three << 108.0 << Frames{{0, 0, 50, 20}, {58, 0, 50, 20}, {0, 28, 50, 20}}
            << QSizeF(108, 48);
        QTest::newRow("one short: every item wraps")
            << three << 107.0 << Frames{{0, 0, 50, 20}, {0, 28, 50, 20}, {0, 56, 50, 20}}
            << QSizeF(50, 76);
        QTest::newRow("too wide sits alone")
            << QList<QSizeF>{{300, 20}, {40, 20}} << 200.0
            << Frames{{0, 0, 300, 20}, {0, 28, 40, 20}} << QSizeF(300, 48);
        // The second row starts below the tallest item of the first, at 30 + 8 = 38, and shorter
        // items stay aligned to the top.
        QTest::newRow("row as tall as its tallest")
            << QList<QSizeF>{{40, 20}, {40, 30}, {40, 10}} << 90.0
            << Frames{{0, 0, 40, 20}, {48, 0, 40, 30}, {0, 38, 40, 10}} << QSizeF(88, 48);
        QTest::newRow("unbounded: one row")
            << three << unbounded << Frames{{0, 0, 50, 20}, {58, 0, 50, 20}, {116, 0, 50, 20}}
            << QSizeF(166, 20);
    }
    void arrange() {
        QFETCH(QList<QSizeF>, sizes);
        QFETCH(double, width);
        QFETCH(Frames, frames);
        QFETCH(QSizeF, size);
        const FlowLayout::Arrangement arrangement = FlowLayout::arrange(sizes, width, 8);
        QCOMPARE(arrangement.frames, frames);
        QCOMPARE(arrangement.size, size);
    }

    void placesWidgetsAndItsHeightFollowsTheWidth() {
        QWidget host;
        auto* layout = new FlowLayout(8, &host);
        layout->setContentsMargins(10, 40, 0, 0);
        QList<QWidget*> children;
        for (int i = 0; i < 3; ++i) {
            auto* child = new QWidget;
            child->setFixedSize(50, 20);
            layout->addWidget(child);
            children << child;
        }
        // The hint is the unwrapped row, 3 * 50 + 2 * 8 = 166, plus the left and top margins.
        QCOMPARE(layout->sizeHint(), QSize(10 + 166, 40 + 20));
        // The width passed in includes the margins: 118 leaves 108 for the items, which gives two
        // rows.
        QCOMPARE(layout->heightForWidth(10 + 108), 40 + 48);
        // Calling setGeometry directly places the children without showing the host. The spare
        // height must not stretch or move the rows.
        layout->setGeometry(QRect(0, 0, 10 + 108, 200));
        QCOMPARE(children[0]->geometry(), QRect(10, 40, 50, 20));
        QCOMPARE(children[1]->geometry(), QRect(68, 40, 50, 20));
        QCOMPARE(children[2]->geometry(), QRect(10, 68, 50, 20));
    }
};

QTEST_MAIN(TestFlowLayout)
#include "tst_FlowLayout.moc"
