/*
 * Sorts recordings into calendar days of a time zone and words the day headers. Grouping takes one
 * pass over the list, with a hash from day to position in the result, and sorts afterwards, so the
 * input may come in any order.
 */
#include "ui/transcripts/DayGrouping.h"

#include "stores/DayCalendar.h"
#include "ui/kit/TranscriptFormatters.h"

#include <QHash>
#include <QLocale>

#include <algorithm>

namespace DayGrouping {

template <typename Recordings>
QList<DayGroup> groupedByDay(const Recordings& recordings, const QTimeZone& zone,
                             const WordCounter& words) {
    if (recordings.isEmpty())
        return {};
    // The calendar is built for the span between the oldest and newest recording. minmax_element
    // gives iterators, which may be dereferenced only because the empty list has already returned.
    const auto [oldest, newest] =
        std::minmax_element(recordings.begin(), recordings.end(),
                            [](const StoredRecording& a, const StoredRecording& b) {
                                return a.createdAt < b.createdAt;
                            });
    const DayCalendar calendar(zone, oldest->createdAt, newest->createdAt);
    // Holds indexes into groups, not pointers, because append may move the groups in memory. They
    // are valid only until groups is sorted below.
    QHash<QDate, qsizetype> places;
    QList<DayGroup> groups;
    for (const StoredRecording& recording : recordings) {
        const QDate day = calendar.dayOf(recording.createdAt);
        auto place = places.constFind(day);
        if (place == places.constEnd()) {
            place = places.insert(day, groups.size());
            groups.append({calendar.startOfDay(day), {}, 0});
        }
        DayGroup& group = groups[*place];
        group.recordings.append(recording);
        // Other recordings are still listed under their day but add no words.
        if (recording.status.isSucceeded())
            group.totalWords += words(recording);
    }
    // The sort has to be stable: recordings were appended in list order, and equal times must keep
    // it.
    for (DayGroup& group : groups)
        std::stable_sort(group.recordings.begin(), group.recordings.end(),
                         [](const StoredRecording& a, const StoredRecording& b) {
                             return a.createdAt > b.createdAt;
                         });
    std::sort(groups.begin(), groups.end(),
              [](const DayGroup& a, const DayGroup& b) { return a.date > b.date; });
    return groups;
}

// The template's body is in this file, so each list type that callers use needs its instantiation
// here, or linking fails.
template QList<DayGroup> groupedByDay(const QList<StoredRecording>&, const QTimeZone&,
                                      const WordCounter&);
template QList<DayGroup> groupedByDay(const RecordingList&, const QTimeZone&, const WordCounter&);

QString displayDate(QDate day, const QDateTime& now, const QTimeZone& zone) {
    // Noon local time names the same calendar day in any zone of the formatter.
    const QString date = TranscriptFormatters::weekdayLong(QDateTime(day, QTime(12, 0)));
    // Today is the zone's date, not that of UTC: at 02:00 UTC on March 4 a zone five hours behind
    // is still on March 3.
    const QDate today = now.toTimeZone(zone).date();
    if (day == today)
        return QStringLiteral("Today · ") + date;
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday · ") + date;
    return date;
}

// Zero words leave the second part out, so a day with only failed recordings reads "2
// transcripts".
QString totalLabel(qsizetype count, qint64 totalWords) {
    QString text = QString::number(count) +
                   (count == 1 ? QStringLiteral(" transcript") : QStringLiteral(" transcripts"));
    if (totalWords > 0)
        text += QStringLiteral(" · ") + QLocale().toString(totalWords) + QStringLiteral(" words");
    return text;
}

} // namespace DayGrouping
