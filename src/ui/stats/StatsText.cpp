/*
 * Formats durations, counts, percentages and days for display; text that depends on language goes
 * through the default locale.
 */
#include "ui/stats/StatsText.h"

#include "core/CheckedNumber.h"

#include <QLocale>

#include <cmath>

namespace StatsText {

QString formatDuration(double seconds) {
    const QString none = QStringLiteral("—");
    // Rounding comes before the split into units, so 59.6 seconds give "1m" and 3599.5 give "1h
    // 0m".
    const auto whole = CheckedNumber::toInteger<qint64>(std::round(seconds));
    if (!whole)
        return none;
    if (*whole >= 3600)
        return QStringLiteral("%1h %2m").arg(*whole / 3600).arg(*whole % 3600 / 60);
    if (*whole < 60)
        return none;
    return QStringLiteral("%1m").arg(*whole / 60);
}

QString grouped(qint64 count) {
    return QLocale().toString(count);
}

QString periodLabel(StatsRangePeriod period) {
    return period == StatsRangePeriod::allTime ? QStringLiteral("All time") : rawValue(period);
}

QString counted(qint64 count, const QString& singular, const QString& plural) {
    return count == 1 ? singular : plural;
}

std::optional<int> percent(double part, double whole) {
    // Written as a negation so that a NaN whole is turned away along with 0 and negatives.
    if (!(whole > 0))
        return std::nullopt;
    return CheckedNumber::toInteger<int>(std::round(part / whole * 100.0));
}

QString day(const QDateTime& moment, const QTimeZone& zone, const QString& pattern) {
    // The day is the one in the given zone, not in the moment's own.
    return QLocale().toString(moment.toTimeZone(zone).date(), pattern);
}

} // namespace StatsText
