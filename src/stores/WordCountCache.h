#pragma once

#include "stores/StoredRecording.h"

#include <QHash>
#include <QString>
#include <QUuid>

// The words of recordings' transcripts (0 unless a recording succeeded), counted once and
// remembered by recording as long as its transcript stays the same. Counting a long or non-ASCII
// text takes a while; the figures that read every recording's words read them from here.
class WordCountCache {
public:
    qint64 words(const StoredRecording& recording);
    // Forgets every recording but these.
    void keepOnly(const RecordingList& recordings);

private:
    struct Counted {
        QString text;
        qint64 words = 0;
    };
    QHash<QUuid, Counted> m_counts;
};
