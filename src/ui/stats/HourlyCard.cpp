/*
 * Builds the card of hourly bars: a header, the bars and a row of hour labels. `setHourly` hands
 * the counts to the inner widget, which copies them and repaints; `rects` computes the positions
 * afresh each time from the current width and `HourlyRules`. Painting and `barRects` share that
 * function, so the reported rectangles match the drawn bars.
 */
#include "ui/stats/HourlyCard.h"

#include "ui/MRVDesign.h"
#include "ui/kit/PlainLabel.h"
#include "ui/stats/HourlyRules.h"
#include "ui/stats/StatsCardHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kHours = 24;
constexpr double kBarGap = 4;

} // namespace

// The 24 bars standing on the bottom of a 100 high area.
class HourlyCard::Bars : public QWidget {
public:
    Bars() {
        setFixedHeight(static_cast<int>(HourlyRules::kBarsHeight));
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    void setHourly(std::span<const qint64> hourly) {
        m_hourly.assign(hourly.begin(), hourly.end());
        update();
    }

    int peakHour() const { return HourlyRules::peakHour(m_hourly); }

    QList<QRectF> rects() const {
        // The 23 gaps are taken off first: a width of 284 leaves 192, or 8 a bar, and hour 5
        // starts at 5 × 12 = 60. Below 92 the result would be negative, so it stops at 0.
        const double barWidth = std::max((width() - kBarGap * (kHours - 1)) / kHours, 0.0);
        QList<QRectF> result;
        for (int hour = 0; hour < kHours; ++hour) {
            const double height = HourlyRules::barHeight(m_hourly, hour);
            result.append(
                QRectF(hour * (barWidth + kBarGap), this->height() - height, barWidth, height));
        }
        return result;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // -1 when no hour has words; it matches no bar and leaves all of them in ink.
        const int peak = peakHour();
        const QList<QRectF> bars = rects();
        for (int hour = 0; hour < kHours; ++hour) {
            painter.setBrush(hour == peak ? MRVDesign::red : MRVDesign::ink);
            painter.drawRoundedRect(bars.at(hour), 3, 3);
        }
    }

private:
    std::vector<qint64> m_hourly;
};

HourlyCard::HourlyCard(QWidget* parent)
    : StatsCardFrame(12, parent)
    , m_bars(new Bars) {
    auto* header = new StatsCardHeader(QStringLiteral("When you dictate"), 15, 8);
    header->setTrailingCaption(QStringLiteral("by hour"));
    auto* axis = new QHBoxLayout;
    axis->setContentsMargins(0, 0, 0, 0);
    axis->setSpacing(0);
    const QStringList labels{"12a", "6a", "12p", "6p", "11p"};
    for (qsizetype i = 0; i < labels.size(); ++i) {
        if (i > 0)
            axis->addStretch(1);
        axis->addWidget(plainLabel(labels.at(i),
                                   MRVDesign::monospaced(10, MRVDesign::Weight::regular),
                                   MRVDesign::inkMute));
    }
    body()->addWidget(header);
    body()->addWidget(m_bars);
    body()->addLayout(axis);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void HourlyCard::setHourly(std::span<const qint64> hourly) {
    m_bars->setHourly(hourly);
}

QList<QRectF> HourlyCard::barRects() const {
    QList<QRectF> result;
    // The bars are in the inner widget's coordinates; adding its position moves them into the
    // card's, which holds once the layout has placed it.
    for (const QRectF& bar : m_bars->rects())
        result.append(bar.translated(m_bars->pos()));
    return result;
}

int HourlyCard::peakHour() const {
    return m_bars->peakHour();
}
