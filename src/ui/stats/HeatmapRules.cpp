/*
 * Maps a week and day to a list entry and a level to its fill, clamping levels in both places so
 * that one out of range still gets a colour.
 */
#include "ui/stats/HeatmapRules.h"

#include "ui/MRVDesign.h"

#include <algorithm>

namespace HeatmapRules {

HeatmapCell cell(std::span<const int> levels, int week, int day) {
    const auto index = static_cast<std::size_t>(week * kDays + day);
    HeatmapCell result;
    if (index < levels.size())
        result.level = std::clamp(levels[index], 0, kLevels - 1);
    // With 84 entries that is index 83, week 11 and day 6; a shorter list moves today's cell up or
    // left.
    result.isToday = !levels.empty() && index == levels.size() - 1;
    return result;
}

QColor levelColor(int level) {
    static const QColor colors[kLevels] = {MRVDesign::cream2,     QColor(232, 229, 213),
                                           QColor(201, 232, 211), QColor(127, 207, 161),
                                           QColor(46, 139, 87),   QColor(22, 96, 53)};
    return colors[std::clamp(level, 0, kLevels - 1)];
}

} // namespace HeatmapRules
