#pragma once

#include <QtGlobal>

#include <span>

// What the hourly card derives from the words by hour of the day.
namespace HourlyRules {

inline constexpr double kBarsHeight = 100;

// The first hour with the most words; -1 when no hour has words.
int peakHour(std::span<const qint64> hourly);

// The height of an hour's bar: its words against the busiest hour, at least 2. An hour the
// list does not hold counts as 0.
double barHeight(std::span<const qint64> hourly, int hour);

} // namespace HourlyRules
