#pragma once

#include <QDateTime>
#include <QString>

// The text formatting the transcripts window's views share, in the default locale and the
// local time zone.
namespace TranscriptFormatters {

// The time of day on the 12-hour clock with the locale's marker: "2:05 PM".
QString clock(const QDateTime& time);
// The full weekday, abbreviated month and day: "Sunday, Mar 3".
QString weekdayLong(const QDateTime& time);
// A file size in decimal units: "999 bytes", "12 KB", "1.5 MB", "1.23 GB".
QString byteCount(qint64 bytes);
// The text cut to at most `limit` characters (grapheme clusters) at its last space, with "…"
// after the cut; a text within the limit comes back unchanged.
QString snippet(const QString& text, qsizetype limit);

} // namespace TranscriptFormatters
