/*
 * Checks the text audit against small controls whose texts are painted at known places. Chip and
 * RowDelegate report their texts through TextFit and ItemTextFit, while Painted reports nothing,
 * so the audit is tried both with a report and without one. Each test shows a window, waits until
 * it is exposed, runs the audit through kinds() and compares the kinds of findings with those of
 * the data row. The positions in the data rows decide whether texts fit, run past an edge or cover
 * each other.
 */
#include "TextAudit.h"
#include "ui/kit/ItemTextFit.h"
#include "ui/kit/TextFit.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// A chip that paints a name and a count side by side at a gap and a start it is given.
class Chip : public QWidget, public TextFit {
public:
    Chip(double gap, bool reportsCount, int width)
        : m_gap(gap)
        , m_reportsCount(reportsCount) {
        setFixedSize(width, 24);
    }

    // With m_reportsCount false the count is still painted but missing here, and that difference
    // is what the "unreported" row needs. The boxes are the ones paintEvent draws into, so
    // otherwise report and painting agree.
    QList<TextFit::Text> textFit() const override {
        QList<TextFit::Text> texts{{name(), nameBox(), false}};
        if (m_reportsCount)
            texts.append({count(), countBox(), false});
        return texts;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawText(nameBox(), Qt::AlignLeft | Qt::AlignVCenter, name());
        painter.drawText(countBox(), Qt::AlignLeft | Qt::AlignVCenter, count());
    }

private:
    static QString name() { return QStringLiteral("Terminal"); }
    static QString count() { return QStringLiteral("63,581"); }
    QRectF nameBox() const { return {4, 0, QFontMetricsF(font()).horizontalAdvance(name()), 24}; }
    // The gap is measured from the end of the name. If the name is 50 wide, its box ends at 54: a
    // gap of 6 starts the count at 60, and a gap of -30 starts it at 24, on top of the name.
    QRectF countBox() const {
        return {nameBox().right() + m_gap, 0, QFontMetricsF(font()).horizontalAdvance(count()), 24};
    }

    double m_gap;
    bool m_reportsCount;
};

// A control of no report that paints what it is told where it is told.
class Painted : public QWidget {
public:
    // The function is kept and called at every paint, long after the constructor returns, so
    // whatever it captures has to live as long as the control.
    explicit Painted(std::function<void(QPainter&)> paint)
        : m_paint(std::move(paint)) {
        setFixedSize(200, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        m_paint(painter);
    }

private:
    std::function<void(QPainter&)> m_paint;
};

// Rows of a list, each with a name and a tag; `tagLeft` sets where the tag starts.
class RowDelegate : public QStyledItemDelegate, public ItemTextFit {
public:
    explicit RowDelegate(double tagLeft)
        : m_tagLeft(tagLeft) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Painting starts from option.rect, the row's place in the view, and itemTextFit counts
        // from the row's own corner. The offsets 4 and m_tagLeft have to stay the same in both.
        painter->drawText(QRectF(option.rect).adjusted(4, 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        painter->drawText(QRectF(option.rect).adjusted(m_tagLeft, 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Regenerated"));
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {200, 24};
    }
    QList<TextFit::Text> itemTextFit(const QModelIndex& index) const override {
        // An index brings no widget or style option with it, so the widths are measured with the
        // application font.
        const QFontMetricsF metrics(QApplication::font());
        const QString name = index.data().toString();
        return {{name, QRectF(4, 0, metrics.horizontalAdvance(name), 24), false},
                {QStringLiteral("Regenerated"),
                 QRectF(m_tagLeft, 0, metrics.horizontalAdvance(QStringLiteral("Regenerated")), 24),
                 false}};
    }

private:
    double m_tagLeft;
};

// Reduces the findings to their kinds, each once and in sorted order. An overlap in both rows of a
// list therefore gives a single "overlap", and the result does not depend on the order in which
// the audit goes through the controls.
QStringList kinds(const QWidget& root) {
    QStringList found;
    for (const TextAudit::Finding& finding : TextAudit::run(root))
        found << finding.what;
    found.removeDuplicates();
    found.sort();
    return found;
}

} // namespace

// The audit finds what a person would not read whole from what the controls paint, not only
// from what they say they paint.
class TestTextAudit : public QObject {
    Q_OBJECT
private slots:
    void paintedControls_data() {
        QTest::addColumn<double>("gap");
        QTest::addColumn<bool>("reportsCount");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("whole") << 6.0 << true << 200 << QStringList();
        QTest::newRow("count left out of the report")
            << 6.0 << false << 200 << QStringList{"unreported"};
        // Counts on the two texts, with the margin of 4 and the gap of 6, needing more than the
        // chip's 80.
        QTest::newRow("count past the edge") << 6.0 << true << 80 << QStringList{"cut"};
        QTest::newRow("count over the name") << -30.0 << true << 200 << QStringList{"overlap"};
    }
    void paintedControls() {
        QFETCH(double, gap);
        QFETCH(bool, reportsCount);
        QFETCH(int, width);
        QFETCH(QStringList, found);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        // The layout hands the chip to the window as its child, so the window deletes it.
        column->addWidget(new Chip(gap, reportsCount, width));
        window.resize(240, 60);
        window.show();
        // The audit judges what is painted, so the window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(kinds(window), found);
    }

    // A control that reports nothing is checked by what it paints.
    void unreportingControls_data() {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("second");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("inside") << 4 << 120 << QStringList();
        // The control is 200 wide, so a text starting at 400 lies wholly outside it.
        QTest::newRow("past the edge") << 150 << 400 << QStringList{"cut"};
        // The second text starts 16 after the first, before "Kannada" has ended.
        QTest::newRow("two texts on each other") << 4 << 20 << QStringList{"overlap"};
    }
    void unreportingControls() {
        QFETCH(int, left);
        QFETCH(int, second);
        QFETCH(QStringList, found);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->addWidget(new Painted([left, second](QPainter& painter) {
            // With a point instead of a box, 16 is the baseline of the text, which leaves room for
            // the letters within the height of 24.
            painter.drawText(QPointF(left, 16), QStringLiteral("Kannada"));
            painter.drawText(QPointF(second, 16), QStringLiteral("Tamil"));
        }));
        window.resize(240, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(kinds(window), found);
    }

    // The texts of one row of a list must leave each other clear.
    void rowsOfAList_data() {
        QTest::addColumn<double>("tagLeft");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("apart") << 120.0 << QStringList();
        QTest::newRow("tag over the name") << 30.0 << QStringList{"overlap"};
    }
    void rowsOfAList() {
        QFETCH(double, tagLeft);
        QFETCH(QStringList, found);
        QListWidget list;
        // setItemDelegate does not take ownership, so the delegate is a local that lasts until the
        // audit is done.
        RowDelegate delegate(tagLeft);
        list.setItemDelegate(&delegate);
        list.addItems({QStringLiteral("application"), QStringLiteral("Firefox")});
        list.resize(240, 120);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCOMPARE(kinds(list), found);
    }
};

// Widgets need a QApplication, which QTEST_MAIN creates and the guiless variant does not.
QTEST_MAIN(TestTextAudit)
#include "tst_TextAudit.moc"
