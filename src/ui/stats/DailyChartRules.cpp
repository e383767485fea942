/*
 * Turns the daily series into the chart's texts, ranges and positions with functions that keep no
 * state. peakIndex() also decides whether there is a peak caption. dayAt() reverses the mapping
 * given by dayAxisRange(), so the chart and the pointer agree on where a day lies.
 */
#include "ui/stats/DailyChartRules.h"

#include "ui/stats/StatsText.h"

#include <algorithm>
#include <cmath>

namespace DailyChartRules {

namespace {

constexpr double kTooltipGap = 6;

QString tickDay(const DailyWordCount& entry, const QTimeZone& zone) {
    return StatsText::day(entry.date, zone, QStringLiteral("MMM d"));
}

} // namespace

std::optional<qsizetype> peakIndex(const QList<DailyWordCount>& daily) {
    if (daily.isEmpty())
        return std::nullopt;
    qsizetype best = 0;
    for (qsizetype i = 1; i < daily.size(); ++i) {
        // Only a larger count replaces the best one, so 5, 9, 9 gives index 1.
        if (daily.at(i).words > daily.at(best).words)
            best = i;
    }
    if (daily.at(best).words <= 0)
        return std::nullopt;
    return best;
}

QStringList axisTicks(const QList<DailyWordCount>& daily, const QTimeZone& zone) {
    const qsizetype count = daily.size();
    if (count == 0)
        return {};
    if (count <= 2)
        return {tickDay(daily.first(), zone), tickDay(daily.last(), zone)};
    // The middle day is index count / 2, which is 15 for 30 days. The last entry is named today
    // without a look at its date, so the series has to end today.
    return {tickDay(daily.first(), zone), tickDay(daily.at(count / 2), zone),
            QStringLiteral("Today · ") + tickDay(daily.last(), zone)};
}

QString caption(StatsRangePeriod period) {
    return QStringLiteral("words per day · ") + StatsText::periodLabel(period);
}

std::optional<QString> peakCaption(const StatsPageData& data) {
    const auto peak = peakIndex(data.daily);
    if (!peak)
        return std::nullopt;
    return QStringLiteral("peak %1 · avg %2")
        .arg(StatsText::grouped(data.daily.at(*peak).words),
             StatsText::grouped(data.averagePerActiveDay));
}

QString tooltipDate(const DailyWordCount& entry, const QTimeZone& zone) {
    return StatsText::day(entry.date, zone, QStringLiteral("MMM d, yyyy"));
}

double valueAxisTop(qint64 maxWords) {
    if (maxWords <= 0)
        return 1;
    // Room above the peak for its dot, then the next round step of a power of 10.
    const double wanted = static_cast<double>(maxWords) * 1.08;
    // For 1,204 words, wanted is about 1,300 and the magnitude 1,000, so 1.5 is the first step
    // that fits and the top is 1,500. For 800 words even step 8 stays below 864, which leaves 10 ×
    // 100 = 1,000.
    const double magnitude = std::pow(10.0, std::floor(std::log10(wanted)));
    for (const double step : {1.0, 1.2, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0}) {
        if (step * magnitude >= wanted)
            return step * magnitude;
    }
    return 10 * magnitude;
}

QPair<double, double> dayAxisRange(qsizetype count) {
    if (count <= 1)
        return {-0.5, 0.5};
    return {0, static_cast<double>(count - 1)};
}

std::optional<qsizetype> dayAt(double x, double plotLeft, double plotWidth, qsizetype count) {
    if (count <= 0 || !(plotWidth > 0))
        return std::nullopt;
    const auto [first, last] = dayAxisRange(count);
    // With 30 days on a plot 580 wide the points are 20 apart, so 65 from the left gives 3.25 and
    // day 3. Positions outside the plot are clamped to the first or last day.
    const double value = first + (x - plotLeft) / plotWidth * (last - first);
    const double index = std::clamp(std::round(value), 0.0, static_cast<double>(count - 1));
    return static_cast<qsizetype>(index);
}

QRectF tooltipRect(const QRectF& plot, const QPointF& point, const QSizeF& size) {
    QRectF rect(point.x() - size.width() / 2, point.y() - kTooltipGap - size.height(), size.width(),
                size.height());
    if (rect.right() > plot.right())
        rect.moveRight(plot.right());
    // The left edge is corrected last, so it wins when the tooltip is wider than the plot.
    if (rect.left() < plot.left())
        rect.moveLeft(plot.left());
    return rect;
}

} // namespace DailyChartRules
