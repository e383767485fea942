#pragma once

#include "stores/TranscriptStats.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QTimeZone>

#include <functional>

// The transcripts list by calendar day.
namespace DayGrouping {

using WordCounter = std::function<qint64(const StoredRecording&)>;

// The recordings (a QList<StoredRecording> or a RecordingList) by day in the zone, newest day
// first; within a day newest first, equal times keeping the list's order. A day's words are those
// of its succeeded transcripts.
template <typename Recordings = QList<StoredRecording>>
QList<DayGroup> groupedByDay(const Recordings& recordings, const QTimeZone& zone,
                             const WordCounter& words);

// The calendar day of a group.
inline QDate dayOf(const DayGroup& group) {
    return group.date.date();
}

// The header's date: "Today · Tuesday, Mar 3", "Yesterday · Monday, Mar 2" or the date alone,
// against the day of `now` in the zone.
QString displayDate(QDate day, const QDateTime& now, const QTimeZone& zone);
// "1 transcript", "3 transcripts", "2 transcripts · 1,234 words".
QString totalLabel(qsizetype count, qint64 totalWords);

} // namespace DayGrouping
