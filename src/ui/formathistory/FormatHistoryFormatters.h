#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

// The date texts that the format history list and detail share, in the default locale.
namespace FormatHistoryFormatters {

// "3:42 PM": the wall-clock time of the moment in the zone.
QString clock(const QDateTime& moment, const QTimeZone& zone);
// "Monday, Mar 3".
QString weekdayLong(QDate day);
// "Today", "Yesterday" (relative to the day of `now` in the zone), else weekdayLong.
QString dayLabel(QDate day, const QDateTime& now, const QTimeZone& zone);

// "Ctrl+Alt+3": the shortcut of a format slot (1 to 9).
QString slotShortcut(int slot);

} // namespace FormatHistoryFormatters
