#pragma once

#include "stores/StatsPageData.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

// What the daily activity card derives from the daily series: the peak, the labels under the
// chart, its texts, and where days and the tooltip sit in the plot. Days are plotted by their
// index, so days of 23 or 25 hours take the same width.
namespace DailyChartRules {

// The index of the earliest entry with the most words; nothing when no day has words.
std::optional<qsizetype> peakIndex(const QList<DailyWordCount>& daily);

// "Mar 4", middle day, "Today · Apr 2"; for 1 or 2 entries the first and last day only.
QStringList axisTicks(const QList<DailyWordCount>& daily, const QTimeZone& zone);

// "words per day · 30d".
QString caption(StatsRangePeriod period);
// "peak 1,204 · avg 310", only with a peak.
std::optional<QString> peakCaption(const StatsPageData& data);

// The tooltip's first line: "Mar 4, 2025".
QString tooltipDate(const DailyWordCount& entry, const QTimeZone& zone);

// The top of the value axis: a round number above the largest count, 1 without words.
double valueAxisTop(qint64 maxWords);
// The ends of the day axis for `count` days (a single day sits in the middle).
QPair<double, double> dayAxisRange(qsizetype count);

// The day whose point lies nearest to x in a plot spanning plotLeft to plotLeft + plotWidth;
// nothing without days or a plot.
std::optional<qsizetype> dayAt(double x, double plotLeft, double plotWidth, qsizetype count);

// The tooltip of the given size centred 6 above the point, moved sideways into the plot.
QRectF tooltipRect(const QRectF& plot, const QPointF& point, const QSizeF& size);

} // namespace DailyChartRules
