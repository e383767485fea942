/*
 * Turns moments, days and slot numbers into short display texts through the default locale.
 */
#include "ui/formathistory/FormatHistoryFormatters.h"

#include <QLocale>

namespace FormatHistoryFormatters {

QString clock(const QDateTime& moment, const QTimeZone& zone) {
    return QLocale().toString(moment.toTimeZone(zone).time(), QStringLiteral("h:mm AP"));
}

QString weekdayLong(QDate day) {
    return QLocale().toString(day, QStringLiteral("dddd, MMM d"));
}

QString dayLabel(QDate day, const QDateTime& now, const QTimeZone& zone) {
    // Today is taken in the zone: at 00:30 UTC on March 4, a zone five hours behind still labels
    // March 3 "Today".
    const QDate today = now.toTimeZone(zone).date();
    if (day == today)
        return QStringLiteral("Today");
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday");
    return weekdayLong(day);
}

QString slotShortcut(int slot) {
    return QStringLiteral("Ctrl+Alt+") + QString::number(slot);
}

} // namespace FormatHistoryFormatters
