/*
 * Finds the busiest hour and scales the bars against it.
 */
#include "ui/stats/HourlyRules.h"

#include <algorithm>

namespace HourlyRules {

int peakHour(std::span<const qint64> hourly) {
    if (hourly.empty())
        return -1;
    const auto busiest = std::max_element(hourly.begin(), hourly.end());
    if (*busiest <= 0)
        return -1;
    return static_cast<int>(busiest - hourly.begin());
}

double barHeight(std::span<const qint64> hourly, int hour) {
    // At least 1, so a list of zeros does not divide by zero. With 50 words in the busiest hour,
    // 25 give a bar 50 high and 0 give the least height of 2.
    const qint64 scale =
        hourly.empty() ? 1 : std::max<qint64>(*std::max_element(hourly.begin(), hourly.end()), 1);
    const qint64 value =
        hour >= 0 && static_cast<std::size_t>(hour) < hourly.size() ? hourly[hour] : 0;
    const double height = static_cast<double>(value) / static_cast<double>(scale) * kBarsHeight;
    return std::max(height, 2.0);
}

} // namespace HourlyRules
