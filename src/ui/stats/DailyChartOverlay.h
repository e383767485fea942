#pragma once

#include "stores/StatsPageData.h"

#include <QRectF>
#include <QTimeZone>
#include <QWidget>

#include <optional>

// The marks of the hovered day drawn over the daily chart: a dashed rule across the plot, a
// dot on the day's count and a tooltip with its date and words above the dot, kept inside the
// plot sideways. It takes no pointer events.
class DailyChartOverlay : public QWidget {
    Q_OBJECT

public:
    explicit DailyChartOverlay(QWidget* parent = nullptr);

    // The hovered day, with the plot and the day's point in this widget's coordinates.
    void showDay(const DailyWordCount& entry, const QTimeZone& zone, const QRectF& plot,
                 const QPointF& point);
    void clear();

    bool isShowingDay() const { return m_entry.has_value(); }
    // Where the tooltip is drawn; empty while no day is shown.
    QRectF tooltipRect() const;
    QString tooltipDateText() const { return m_dateText; }
    QString tooltipWordsText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeF tooltipSize() const;
    // What the marks cover, to repaint no more than that.
    QRect marksRect() const;

    std::optional<DailyWordCount> m_entry;
    QString m_dateText;
    QRectF m_plot;
    QPointF m_point;
};
