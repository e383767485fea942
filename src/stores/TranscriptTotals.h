#pragma once

#include "stores/RecordingsChange.h"
#include "stores/StoredRecording.h"
#include "stores/TranscriptStats.h"

#include <QDateTime>
#include <QHash>
#include <QList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

// The all-time totals of a recordings list (words and seconds of succeeded recordings, words by
// application), kept up to date change by change so that reading them costs nothing like the
// list's length. Counted from the whole list after the list was read anew: on another thread
// (beginCount() and take()), or on the spot when read before that count came back.
class TranscriptTotals {
public:
    using WordCounter = std::function<qint64(const StoredRecording&)>;

    // An application's words, and its name in each of its recordings by when they were made.
    struct App {
        qint64 words = 0;
        std::multimap<qint64, QString> names;
    };
    // The totals of a whole list.
    struct Counted {
        TranscriptStats stats;
        QHash<QString, App> apps;
    };
    // Counts a whole list; safe on any thread with a counter that is.
    static Counted countAll(const RecordingList& list, const WordCounter& words);
    // A count of the whole list as it is now begins elsewhere: the changes followed from here on
    // are kept, to be added to it when take() gets it. The count's ticket.
    quint64 beginCount();
    // The count begun with that ticket: taken, with the changes since added, unless the totals
    // were counted here or the list was read anew meanwhile.
    void take(quint64 ticket, Counted counted, const WordCounter& words);

    // Follows one change of the list; `words` counts a record's transcript.
    void apply(const RecordingsChange& change, const RecordingList& list, const WordCounter& words);
    // As TranscriptStatistics::stats() and lifetimeTopApps() over the list, save that apps of
    // equal words are ranked by their newest recording, whose name they show.
    TranscriptStats stats(const RecordingList& list, const WordCounter& words);
    QList<AppUsage> topApps(int limit, const RecordingList& list, const WordCounter& words);

private:
    void recountIfNeeded(const RecordingList& list, const WordCounter& words);
    // Adds (sign 1) or takes away (sign -1) what a record gives the totals.
    static void count(Counted& totals, const StoredRecording& recording, int sign,
                      const WordCounter& words);
    // Counts the record into the totals, or keeps it for the count under way.
    void follow(const StoredRecording& recording, int sign, const WordCounter& words);

    bool m_known = false;
    Counted m_totals;
    // The changes followed since the count under way began, while one is.
    struct Followed {
        StoredRecording recording;
        int sign = 1;
    };
    std::optional<std::vector<Followed>> m_followedWhileCounting;
    quint64 m_ticket = 0;
};
