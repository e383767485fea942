/*
 * Builds the consistency card: a header, a fixed-size grid of day cells and an axis with a colour
 * key. Levels enter through `setHeatmap`, are copied into the grid and wait there until it
 * repaints; `HeatmapRules` then turns a week and a day into a level and the today flag. Grid and
 * key draw through the same `drawCell`, so the key's colours match those of the cells.
 */
#include "ui/stats/HeatmapCard.h"

#include "ui/MRVDesign.h"
#include "ui/stats/HeatmapRules.h"
#include "ui/stats/StatsCardHeader.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kCell = 14;
constexpr int kCellGap = 3;
constexpr int kKeySquare = 10;
constexpr int kKeyGap = 4;
constexpr int kAxisSpacing = 6;

// A rounded square of a level's colour, outlined in ink 1.5 wide when it is today.
void drawCell(QPainter& painter, const QRectF& rect, double radius, const HeatmapCell& cell) {
    painter.setBrush(HeatmapRules::levelColor(cell.level));
    if (cell.isToday) {
        painter.setPen(QPen(MRVDesign::ink, 1.5));
        // The stroke straddles its path, so insetting by half the pen's width of 1.5 keeps the
        // outline inside the cell and out of the gap.
        painter.drawRoundedRect(rect.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
    } else {
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(rect, radius, radius);
    }
}

// "12w ago" at the leading edge, "today" at the trailing edge and between them the key of the
// six level colours from "less" to "more", left out when it does not fit.
class HeatmapAxis : public QWidget {
public:
    HeatmapAxis() {
        setFont(MRVDesign::monospaced(10, MRVDesign::Weight::regular));
        setFixedHeight(std::max(fontMetrics().height(), kKeySquare));
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFontMetricsF metrics(font());
        // Centres the text vertically: a height of 12, ascent 9 and descent 3 give a baseline at 6
        // + 3 = 9.
        const double baseline = height() / 2.0 + (metrics.ascent() - metrics.descent()) / 2;
        const QString start = QStringLiteral("12w ago");
        const QString end = QStringLiteral("today");
        const QString less = QStringLiteral("less");
        const QString more = QStringLiteral("more");
        painter.setPen(MRVDesign::inkMute);
        painter.drawText(QPointF(0, baseline), start);
        painter.drawText(QPointF(width() - metrics.horizontalAdvance(end), baseline), end);

        const double squares =
            HeatmapRules::kLevels * kKeySquare + (HeatmapRules::kLevels - 1) * kKeyGap;
        const double key = metrics.horizontalAdvance(less) + kKeyGap + squares + kKeyGap +
                           metrics.horizontalAdvance(more);
        // What remains between the two end labels, with a gap of 6 beside each. It is negative on
        // a very narrow axis, and the test below then drops the key as well. With end labels 42
        // and 30 wide, a width of 240 leaves 156; a key of 136 fits and starts at 42 + 6 + 10 =
        // 58.
        const double free = width() - metrics.horizontalAdvance(start) -
                            metrics.horizontalAdvance(end) - 2 * kAxisSpacing;
        if (key > free)
            return;
        double x = metrics.horizontalAdvance(start) + kAxisSpacing + (free - key) / 2;
        painter.drawText(QPointF(x, baseline), less);
        x += metrics.horizontalAdvance(less) + kKeyGap;
        const double top = (height() - kKeySquare) / 2.0;
        for (int level = 0; level < HeatmapRules::kLevels; ++level) {
            drawCell(painter, QRectF(x, top, kKeySquare, kKeySquare), 2, {level, false});
            x += kKeySquare + kKeyGap;
        }
        // `drawCell` leaves the painter without a pen, and text drawn then would not appear.
        painter.setPen(MRVDesign::inkMute);
        painter.drawText(QPointF(x, baseline), more);
    }
};

} // namespace

// 12 columns of 7 cells, oldest day top left, today bottom right.
class HeatmapCard::Grid : public QWidget {
public:
    Grid() {
        // Gaps lie only between cells: 12 × 14 + 11 × 3 = 201 wide and 7 × 14 + 6 × 3 = 116 high.
        setFixedSize(HeatmapRules::kWeeks * kCell + (HeatmapRules::kWeeks - 1) * kCellGap,
                     HeatmapRules::kDays * kCell + (HeatmapRules::kDays - 1) * kCellGap);
    }

    void setLevels(std::span<const int> levels) {
        // Copied because the span does not own the levels and painting happens later.
        m_levels.assign(levels.begin(), levels.end());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int week = 0; week < HeatmapRules::kWeeks; ++week) {
            for (int day = 0; day < HeatmapRules::kDays; ++day) {
                const QRectF rect(week * (kCell + kCellGap), day * (kCell + kCellGap), kCell,
                                  kCell);
                drawCell(painter, rect, 3, HeatmapRules::cell(m_levels, week, day));
            }
        }
    }

private:
    std::vector<int> m_levels;
};

HeatmapCard::HeatmapCard(QWidget* parent)
    : StatsCardFrame(12, parent)
    , m_grid(new Grid) {
    auto* header = new StatsCardHeader(QStringLiteral("Consistency"), 15, 8);
    header->setTrailingCaption(QStringLiteral("12 weeks"));
    body()->addWidget(header);
    body()->addWidget(m_grid, 0, Qt::AlignLeft);
    body()->addWidget(new HeatmapAxis);
    // The grid keeps its size: the card is never narrower.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The grid fixed its size when it was built, so its width is already valid here: 201 + 40 =
    // 241.
    setMinimumWidth(m_grid->width() + 40);
}

void HeatmapCard::setHeatmap(std::span<const int> levels) {
    m_grid->setLevels(levels);
}
