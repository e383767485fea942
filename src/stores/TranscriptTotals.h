#pragma once

#include "stores/RecordingsChange.h"
#include "stores/StoredRecording.h"
#include "stores/TranscriptStats.h"

#include <QDateTime>
#include <QHash>
#include <QList>

#include <functional>
#include <map>

// The all-time totals of a recordings list (words and seconds of succeeded recordings, words by
// application), kept up to date change by change so that reading them costs nothing like the
// list's length. Counted from the whole list only when first read and after the list was read
// anew.
class TranscriptTotals {
public:
    using WordCounter = std::function<qint64(const StoredRecording&)>;

    // Follows one change of the list; `words` counts a record's transcript.
    void apply(const RecordingsChange& change, const RecordingList& list, const WordCounter& words);
    // As TranscriptStatistics::stats() and lifetimeTopApps() over the list, save that apps of
    // equal words are ranked by their newest recording, whose name they show.
    TranscriptStats stats(const RecordingList& list, const WordCounter& words);
    QList<AppUsage> topApps(int limit, const RecordingList& list, const WordCounter& words);

private:
    struct App {
        qint64 words = 0;
        // The application's name in each of its recordings, by when they were made.
        std::multimap<qint64, QString> names;
    };
    void recountIfNeeded(const RecordingList& list, const WordCounter& words);
    // Adds (sign 1) or takes away (sign -1) what a record gives the totals.
    void count(const StoredRecording& recording, int sign, const WordCounter& words);

    bool m_known = false;
    TranscriptStats m_stats;
    QHash<QString, App> m_apps;
};
