/*
 * Converts a recording's source to its stored word and back; the match is exact and
 * case-sensitive, and any other text gives nothing.
 */
#include "stores/RecordingSource.h"

QString rawValue(RecordingSource source) {
    return source == RecordingSource::recorded ? QStringLiteral("recorded")
                                               : QStringLiteral("imported");
}

std::optional<RecordingSource> recordingSourceFromRawValue(const QString& text) {
    if (text == QLatin1String("recorded"))
        return RecordingSource::recorded;
    if (text == QLatin1String("imported"))
        return RecordingSource::imported;
    return std::nullopt;
}
