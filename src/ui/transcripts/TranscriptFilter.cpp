/*
 * Gives each filter chip a stable name, a label and a test on a recording. The names convert both
 * ways, and reading one back searches the list from allCases, so a filter left out of that list
 * could never be found by its name.
 */
#include "ui/transcripts/TranscriptFilter.h"

#include "stores/StoredRecording.h"

namespace TranscriptFilters {

const QList<TranscriptFilter>& allCases() {
    static const QList<TranscriptFilter> cases{TranscriptFilter::all, TranscriptFilter::refined,
                                               TranscriptFilter::offline,
                                               TranscriptFilter::longClips};
    return cases;
}

QString rawValue(TranscriptFilter filter) {
    switch (filter) {
    case TranscriptFilter::all:
        return QStringLiteral("all");
    case TranscriptFilter::refined:
        return QStringLiteral("refined");
    case TranscriptFilter::offline:
        return QStringLiteral("offline");
    case TranscriptFilter::longClips:
        return QStringLiteral("longClips");
    }
    return {};
}

// Compares raw with the name of each case in turn. The match is exact and case-sensitive:
// "offline" gives a filter, while "Offline" or an empty string gives nothing.
std::optional<TranscriptFilter> fromRawValue(const QString& raw) {
    for (const TranscriptFilter filter : allCases())
        if (rawValue(filter) == raw)
            return filter;
    return std::nullopt;
}

QString chipLabel(TranscriptFilter filter) {
    switch (filter) {
    case TranscriptFilter::all:
        return QStringLiteral("All");
    case TranscriptFilter::refined:
        return QStringLiteral("Refined");
    case TranscriptFilter::offline:
        return QStringLiteral("Offline");
    case TranscriptFilter::longClips:
        return QStringLiteral("Long > 30s");
    }
    return {};
}

bool keeps(TranscriptFilter filter, const StoredRecording& recording) {
    switch (filter) {
    case TranscriptFilter::all:
    case TranscriptFilter::refined:
        return true;
    case TranscriptFilter::offline:
        return recording.wasOnline == false;
    case TranscriptFilter::longClips: {
        // A recording without a usable duration is held back. The bound is exclusive: a clip of
        // exactly 30.0 s is dropped, one of 30.1 s is kept.
        const std::optional<double> duration = recording.usableDuration();
        return duration && *duration > 30.0;
    }
    }
    return true;
}

} // namespace TranscriptFilters
