#pragma once

#include "stores/StoredRecording.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>

// The words of recordings' transcripts (0 unless a recording succeeded), counted once and
// remembered by recording as long as its transcript stays the same. Counting a long or non-ASCII
// text takes a while; the figures that read every recording's words read them from here, and
// prime() counts a whole list on a worker thread ahead of them. GUI thread.
class WordCountCache {
public:
    WordCountCache();
    ~WordCountCache();
    WordCountCache(const WordCountCache&) = delete;
    WordCountCache& operator=(const WordCountCache&) = delete;

    qint64 words(const StoredRecording& recording);
    // words() for another thread: reads the counts known now and counts any other transcript
    // itself, remembering nothing.
    std::function<qint64(const StoredRecording&)> detached() const;
    // Forgets every recording but these.
    void keepOnly(const RecordingList& recordings);
    // Counts the transcripts of the list not counted yet on a worker thread, and remembers them
    // a batch at a time as they come back. A newer prime() stops an earlier one.
    void prime(const RecordingList& recordings);

private:
    struct Counted {
        QString text;
        qint64 words = 0;
    };
    using Counts = QHash<QUuid, Counted>;
    void remember(const Counts& counted);

    // What the workers of prime() share with the cache: whether it still wants their counts.
    struct Shared {
        std::atomic<quint64> generation = 0;
        WordCountCache* owner = nullptr; // read and written on the GUI thread only
    };

    Counts m_counts;
    std::shared_ptr<Shared> m_shared;
};
