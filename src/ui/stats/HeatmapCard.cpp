#include "ui/stats/HeatmapCard.h"

#include "ui/MRVDesign.h"
#include "ui/stats/HeatmapRules.h"
#include "ui/stats/StatsCardHeader.h"
#include "ui/stats/StatsStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kCell = 14;
constexpr int kGap = 3;

// A rounded square of a level's colour, outlined in ink 1.5 wide when it is today.
void drawCell(QPainter& painter, const QRectF& rect, double radius, const HeatmapCell& cell) {
    painter.setBrush(HeatmapRules::levelColor(cell.level));
    if (cell.isToday) {
        painter.setPen(QPen(MRVDesign::ink, 1.5));
        painter.drawRoundedRect(rect.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
    } else {
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(rect, radius, radius);
    }
}

// The six level colours from less to more.
class LevelKey : public QWidget {
public:
    LevelKey() { setFixedSize(HeatmapRules::kLevels * 10 + (HeatmapRules::kLevels - 1) * 4, 10); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int level = 0; level < HeatmapRules::kLevels; ++level)
            drawCell(painter, QRectF(level * 14, 0, 10, 10), 2, {level, false});
    }
};

} // namespace

// 12 columns of 7 cells, oldest day top left, today bottom right.
class HeatmapCard::Grid : public QWidget {
public:
    Grid() {
        setFixedSize(HeatmapRules::kWeeks * kCell + (HeatmapRules::kWeeks - 1) * kGap,
                     HeatmapRules::kDays * kCell + (HeatmapRules::kDays - 1) * kGap);
    }

    void setLevels(std::span<const int> levels) {
        m_levels.assign(levels.begin(), levels.end());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int week = 0; week < HeatmapRules::kWeeks; ++week) {
            for (int day = 0; day < HeatmapRules::kDays; ++day) {
                const QRectF rect(week * (kCell + kGap), day * (kCell + kGap), kCell, kCell);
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
    const auto caption = [](const char* text) {
        return StatsStyle::label(QString::fromUtf8(text), StatsStyle::mono(10), MRVDesign::inkMute);
    };
    auto* key = new QHBoxLayout;
    key->setSpacing(4);
    key->addWidget(caption("less"));
    key->addWidget(new LevelKey);
    key->addWidget(caption("more"));
    auto* axis = new QHBoxLayout;
    axis->setContentsMargins(0, 0, 0, 0);
    axis->setSpacing(6);
    axis->addWidget(caption("12w ago"));
    axis->addStretch(1);
    axis->addLayout(key);
    axis->addStretch(1);
    axis->addWidget(caption("today"));
    body()->addWidget(header);
    body()->addWidget(m_grid, 0, Qt::AlignLeft);
    body()->addLayout(axis);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void HeatmapCard::setHeatmap(std::span<const int> levels) {
    m_grid->setLevels(levels);
}
