/*
 * Turns each statistics period into a short text and back. The reverse lookup compares against the
 * same texts, so the two directions cannot drift apart.
 */
#include "stores/StatsRangePeriod.h"

QString rawValue(StatsRangePeriod period) {
    switch (period) {
    case StatsRangePeriod::sevenDays:
        return QStringLiteral("7d");
    case StatsRangePeriod::thirtyDays:
        return QStringLiteral("30d");
    case StatsRangePeriod::ninetyDays:
        return QStringLiteral("90d");
    case StatsRangePeriod::allTime:
        break;
    }
    return QStringLiteral("all");
}

QList<StatsRangePeriod> allStatsRangePeriods() {
    return {StatsRangePeriod::sevenDays, StatsRangePeriod::thirtyDays, StatsRangePeriod::ninetyDays,
            StatsRangePeriod::allTime};
}

// The match is exact, so "7D" finds no period and gives nothing.
std::optional<StatsRangePeriod> statsRangePeriodFromRawValue(const QString& text) {
    for (const StatsRangePeriod period : allStatsRangePeriods()) {
        if (rawValue(period) == text)
            return period;
    }
    return std::nullopt;
}
