/*
 * Writes the daily series as CSV text and names the file after its period.
 */
#include "ui/stats/StatsCsv.h"

#include "core/CheckedNumber.h"

namespace StatsCsv {

QByteArray bytes(const QList<DailyWordCount>& daily, const QTimeZone& zone) {
    QByteArray text("date,words,recording_seconds\n");
    for (const DailyWordCount& entry : daily) {
        const qint64 seconds = std::max<qint64>(
            CheckedNumber::toInteger<qint64>(entry.recordingSeconds).value_or(0), 0);
        // The zone is applied before the date is taken: 23:30 UTC belongs to the next day in a
        // zone one hour ahead.
        text += entry.date.toTimeZone(zone).date().toString(Qt::ISODate).toLatin1();
        text += ',' + QByteArray::number(entry.words) + ',' + QByteArray::number(seconds) + '\n';
    }
    return text;
}

QString defaultFileName(StatsRangePeriod period) {
    return QStringLiteral("mrv-stats-") + rawValue(period) + QStringLiteral(".csv");
}

} // namespace StatsCsv
