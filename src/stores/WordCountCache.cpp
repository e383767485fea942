#include "stores/WordCountCache.h"

#include "stores/TextAnalysis.h"

qint64 WordCountCache::words(const StoredRecording& recording) {
    if (!recording.status.isSucceeded())
        return 0;
    const QString& transcript = recording.status.payload();
    auto cached = m_counts.find(recording.id);
    // The store hands out shared copies of its texts: the same text is usually the same data.
    if (cached == m_counts.end() ||
        !(cached->text.isSharedWith(transcript) || cached->text == transcript))
        cached = m_counts.insert(recording.id, {transcript, TextAnalysis::wordCount(transcript)});
    return cached->words;
}

void WordCountCache::keepOnly(const RecordingList& recordings) {
    QHash<QUuid, Counted> kept;
    kept.reserve(recordings.size());
    for (const StoredRecording& recording : recordings) {
        const auto found = m_counts.constFind(recording.id);
        if (found != m_counts.cend())
            kept.insert(recording.id, *found);
    }
    m_counts = std::move(kept);
}
