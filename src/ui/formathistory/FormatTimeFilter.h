#pragma once

#include <QString>

#include <array>
#include <optional>

// The time window of the format history list.
enum class FormatTimeFilter {
    any,   // every run
    today, // runs of today's calendar day
    week,  // runs at or after the same time of day 7 calendar days ago
};

// Every case in menu order.
inline constexpr std::array<FormatTimeFilter, 3> allFormatTimeFilters{
    FormatTimeFilter::any, FormatTimeFilter::today, FormatTimeFilter::week};

// "Any time", "Today", "Past 7 days": the menu text and the raw value.
QString rawValue(FormatTimeFilter filter);
std::optional<FormatTimeFilter> formatTimeFilterFromRawValue(const QString& text);
