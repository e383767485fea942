#include "stores/WordCountCache.h"

#include "stores/TextAnalysis.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <utility>

namespace {

// Transcripts counted on the worker before they are handed over together.
constexpr qsizetype kPrimeBatch = 10'000;

bool sameText(const QString& a, const QString& b) {
    // The store hands out shared copies of its texts: the same text is usually the same data.
    return a.isSharedWith(b) || a == b;
}

} // namespace

WordCountCache::WordCountCache()
    : m_shared(std::make_shared<Shared>()) {
    m_shared->owner = this;
}

WordCountCache::~WordCountCache() {
    ++m_shared->generation;
    m_shared->owner = nullptr;
}

qint64 WordCountCache::words(const StoredRecording& recording) {
    if (!recording.status.isSucceeded())
        return 0;
    const QString& transcript = recording.status.payload();
    // Read without detaching: a worker may hold a copy of the counts.
    const auto cached = std::as_const(m_counts).find(recording.id);
    if (cached != m_counts.cend() && sameText(cached->text, transcript))
        return cached->words;
    return m_counts.insert(recording.id, {transcript, TextAnalysis::wordCount(transcript)})->words;
}

std::function<qint64(const StoredRecording&)> WordCountCache::detached() const {
    return [known = m_counts](const StoredRecording& recording) -> qint64 {
        if (!recording.status.isSucceeded())
            return 0;
        const QString& transcript = recording.status.payload();
        const auto found = known.constFind(recording.id);
        return found != known.cend() && sameText(found->text, transcript)
                   ? found->words
                   : TextAnalysis::wordCount(transcript);
    };
}

void WordCountCache::keepOnly(const RecordingList& recordings) {
    Counts kept;
    kept.reserve(recordings.size());
    for (const StoredRecording& recording : recordings) {
        const auto found = m_counts.constFind(recording.id);
        if (found != m_counts.cend())
            kept.insert(recording.id, *found);
    }
    m_counts = std::move(kept);
}

void WordCountCache::prime(const RecordingList& recordings) {
    const quint64 generation = ++m_shared->generation;
    const std::shared_ptr<Shared> shared = m_shared;
    // Copies share their data: the worker reads its own snapshot of both.
    QThreadPool::globalInstance()->start([recordings, known = m_counts, shared, generation] {
        Counts batch;
        const auto handOver = [&] {
            if (batch.isEmpty() || shared->generation != generation)
                return;
            // Through the application object, which outlives the cache: the batch is taken on
            // the GUI thread, where the cache lives and dies.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [shared, generation, batch] {
                    if (shared->owner && shared->generation == generation)
                        shared->owner->remember(batch);
                },
                Qt::QueuedConnection);
            batch.clear();
        };
        for (const StoredRecording& recording : recordings) {
            if (shared->generation != generation)
                return;
            if (!recording.status.isSucceeded())
                continue;
            const QString& transcript = recording.status.payload();
            const auto found = known.constFind(recording.id);
            if (found != known.cend() && sameText(found->text, transcript))
                continue;
            batch.insert(recording.id, {transcript, TextAnalysis::wordCount(transcript)});
            if (batch.size() >= kPrimeBatch)
                handOver();
        }
        handOver();
    });
}

void WordCountCache::remember(const Counts& counted) {
    for (auto it = counted.cbegin(); it != counted.cend(); ++it)
        m_counts.insert(it.key(), it.value());
}
