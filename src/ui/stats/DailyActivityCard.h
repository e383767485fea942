#pragma once

#include "stores/StatsPageData.h"
#include "ui/stats/StatsCardFrame.h"

#include <QDate>
#include <QTimeZone>

#include <optional>

class DailyChartOverlay;
class QAreaSeries;
class QChart;
class QChartView;
class QHBoxLayout;
class QLineSeries;
class QScatterSeries;
class QValueAxis;
class StatsCardHeader;

// The words of each day of the period as a filled curve with the busiest day in red, the
// first, middle and last day named below it, and the hovered day's words in a tooltip.
class DailyActivityCard : public StatsCardFrame {
    Q_OBJECT

public:
    explicit DailyActivityCard(QWidget* parent = nullptr);

    void setData(const StatsPageData& data, const QTimeZone& zone);

    // The chart's surface, which takes the pointer.
    QWidget* plotSurface() const;
    // The plot in this card's coordinates, and the point of the day with that index there.
    QRectF plotRect() const;
    QPointF dayPoint(qsizetype index) const;
    std::optional<qsizetype> hoveredIndex() const { return m_hoveredIndex; }
    const DailyChartOverlay* overlay() const { return m_overlay; }
    const StatsCardHeader* header() const { return m_header; }
    QStringList tickTexts() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void hover(std::optional<qsizetype> index);
    void showHover();
    void setTicks(const QStringList& ticks);

    QList<DailyWordCount> m_daily;
    QTimeZone m_zone;
    std::optional<QDate> m_hoveredDay;
    std::optional<qsizetype> m_hoveredIndex;

    StatsCardHeader* m_header;
    QChart* m_chart;
    QChartView* m_chartView;
    QLineSeries* m_areaTop;
    QAreaSeries* m_area;
    QLineSeries* m_line;
    QScatterSeries* m_peak;
    QValueAxis* m_dayAxis;
    QValueAxis* m_wordsAxis;
    QWidget* m_ticksRow;
    QHBoxLayout* m_ticks;
    DailyChartOverlay* m_overlay;
};
