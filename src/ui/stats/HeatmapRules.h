#pragma once

#include <QColor>

#include <span>

// One day of the consistency grid.
struct HeatmapCell {
    int level = 0; // 0 to 5
    bool isToday = false;

    friend bool operator==(const HeatmapCell&, const HeatmapCell&) = default;
};

// The twelve-week grid: columns are weeks, oldest on the left, and each column runs down seven
// consecutive days, so the newest day is the bottom-right cell.
namespace HeatmapRules {

inline constexpr int kWeeks = 12;
inline constexpr int kDays = 7;
inline constexpr int kLevels = 6;

// The cell of week 0–11 and day 0–6: entry week × 7 + day of the levels (level 0 past their
// end, levels clamped to 0–5); today's cell is the last entry.
HeatmapCell cell(std::span<const int> levels, int week, int day);

// The fill of a level, clamped to 0–5.
QColor levelColor(int level);

} // namespace HeatmapRules
