#pragma once

#include <QList>
#include <QString>

#include <optional>

// The periods of the statistics page.
enum class StatsRangePeriod { sevenDays, thirtyDays, ninetyDays, allTime };

// "7d", "30d", "90d", "all"; also the name of the statistics export file.
QString rawValue(StatsRangePeriod period);
std::optional<StatsRangePeriod> statsRangePeriodFromRawValue(const QString& text);
// In the order above.
QList<StatsRangePeriod> allStatsRangePeriods();
