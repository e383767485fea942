#pragma once

#include "stores/StatsRangePeriod.h"

#include <QString>

// What the destinations card derives from its list of applications.
namespace DestinationsRules {

// Rows shown at most, in two columns.
inline constexpr int kMaxRows = 8;

// "12 apps · 30d": every destination is counted, also those not shown.
QString countCaption(qsizetype count, StatsRangePeriod period);

// The ink bar on a track of that width: words ÷ maxWords of it but at least 3; 0 when maxWords
// is not above 0.
double barWidth(double trackWidth, qint64 words, qint64 maxWords);

// The badge letter of an application without an icon: the first character (as the reader sees
// it) of its name in capitals, "?" for an empty name.
QString fallbackLetter(const QString& appName);

} // namespace DestinationsRules
