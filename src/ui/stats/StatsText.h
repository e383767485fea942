#pragma once

#include "stores/StatsRangePeriod.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

// Numbers, durations, dates and period names as the statistics page writes them.
namespace StatsText {

// Whole hours and minutes of a number of seconds: "1h 30m", "59m"; "—" below a minute and for
// values that are not finite or too large.
QString formatDuration(double seconds);

// The count with the digit grouping of the user's locale: "12,345".
QString grouped(qint64 count);

// "7d", "30d", "90d", "All time".
QString periodLabel(StatsRangePeriod period);

// The singular when the count is exactly 1, else the plural.
QString counted(qint64 count, const QString& singular, const QString& plural);

// part ÷ whole × 100 rounded to a whole number, halves away from zero; nothing when whole is
// not above 0 or the result is out of range.
std::optional<int> percent(double part, double whole);

// The calendar day of a moment in the zone, in a date pattern of the user's locale.
QString day(const QDateTime& moment, const QTimeZone& zone, const QString& pattern);

} // namespace StatsText
