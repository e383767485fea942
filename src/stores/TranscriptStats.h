#pragma once

#include "stores/StoredRecording.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>

// Totals over succeeded recordings: all of them (`RecordingsStore::stats()`) or those of a
// period (`StatsPageData::summary`). The pages derive the time saved against typing.
struct TranscriptStats {
    qint64 totalWords = 0;
    double totalRecordingSeconds = 0; // known durations only
    double assumedTypingWPM = 40;

    friend bool operator==(const TranscriptStats&, const TranscriptStats&) = default;
};

// Words delivered to one application, identified by its bundle identifier.
struct AppUsage {
    QString bundleID;
    QString appName;
    qint64 words = 0;

    friend bool operator==(const AppUsage&, const AppUsage&) = default;
};

inline size_t qHash(const AppUsage& usage, size_t seed = 0) {
    return qHashMulti(seed, usage.bundleID, usage.appName, usage.words);
}

// Recordings by how they were transcribed. `unknown` takes no part in the percentages.
struct EngineSplit {
    qint64 online = 0;
    qint64 offline = 0;
    qint64 unknown = 0;

    // online / (online + offline) in percent, rounded half away from zero; 0 without any.
    int onlinePct() const;
    // 100 - onlinePct(); 0 without any online or offline recording.
    int offlinePct() const;

    friend bool operator==(const EngineSplit&, const EngineSplit&) = default;
};

// One day of the transcripts list; the transcripts window builds and fills it.
struct DayGroup {
    QDateTime date;
    QList<StoredRecording> recordings;
    qint64 totalWords = 0;

    friend bool operator==(const DayGroup&, const DayGroup&) = default;
};

inline size_t qHash(const DayGroup& group, size_t seed = 0) {
    return qHashMulti(seed, group.date, group.totalWords);
}
