#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The date form of the stores' JSON files: "2024-05-01T09:30:00Z", UTC with whole seconds.
namespace IsoDate {

// Writes the moment in UTC; a fraction of a second is dropped, and a moment outside the years
// 0001 to 9999 (UTC) is written as the nearest one inside them, so that every text written
// reads back.
QString format(const QDateTime& moment);

// Reads "yyyy-MM-ddTHH:mm:ss" followed by "Z" or a "+HH:MM" / "-HH:MM" offset. A date without a
// time, a fraction of a second, a moment outside the years 0001 to 9999 in UTC (which could not
// be written back) or any other form does not read.
std::optional<QDateTime> parse(QStringView text);

} // namespace IsoDate
