#pragma once

#include "stores/StatsPageData.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTimeZone>

// The exported daily series: "date,words,recording_seconds", then one line per day, oldest
// first, every line ending in a line feed.
namespace StatsCsv {

// The file's bytes (UTF-8, no byte-order mark). Dates are the day of each entry in the zone;
// seconds are cut to whole seconds, and written as 0 when not finite, negative or too large.
QByteArray bytes(const QList<DailyWordCount>& daily, const QTimeZone& zone);

// "mrv-stats-30d.csv".
QString defaultFileName(StatsRangePeriod period);

} // namespace StatsCsv
