#include "stores/TranscriptTotals.h"

#include <algorithm>
#include <vector>

namespace {

// The application a record's words count for, when they count for one.
const DeliveryDestination* creditedApp(const StoredRecording& recording) {
    return recording.status.isSucceeded() && recording.deliveredTo ? &*recording.deliveredTo
                                                                   : nullptr;
}

} // namespace

void TranscriptTotals::apply(const RecordingsChange& change, const RecordingList& list,
                             const WordCounter& words) {
    if (!m_known)
        return;
    switch (change.kind) {
    case RecordingsChange::Kind::inserted:
        count(list.at(0), 1, words);
        return;
    case RecordingsChange::Kind::edited:
        count(change.before, -1, words);
        count(list.at(change.position), 1, words);
        return;
    case RecordingsChange::Kind::removed:
        for (const StoredRecording& recording : change.removed)
            count(recording, -1, words);
        return;
    case RecordingsChange::Kind::reset:
        m_known = false;
        return;
    }
}

void TranscriptTotals::count(const StoredRecording& recording, int sign, const WordCounter& words) {
    if (!recording.status.isSucceeded())
        return;
    const qint64 counted = words(recording);
    m_stats.totalWords += sign * counted;
    m_stats.totalRecordingSeconds += sign * recording.usableDuration().value_or(0);
    const DeliveryDestination* destination = creditedApp(recording);
    if (!destination)
        return;
    App& app = m_apps[destination->bundleID];
    app.words += sign * counted;
    const qint64 at = recording.createdAt.toMSecsSinceEpoch();
    if (sign > 0) {
        app.names.emplace(at, destination->appName);
        return;
    }
    auto [first, last] = app.names.equal_range(at);
    const auto named = std::find_if(
        first, last, [&](const auto& entry) { return entry.second == destination->appName; });
    if (named != last)
        app.names.erase(named);
    if (app.names.empty())
        m_apps.remove(destination->bundleID);
}

void TranscriptTotals::recountIfNeeded(const RecordingList& list, const WordCounter& words) {
    if (m_known)
        return;
    m_stats = {};
    m_apps.clear();
    for (const StoredRecording& recording : list)
        count(recording, 1, words);
    m_known = true;
}

TranscriptStats TranscriptTotals::stats(const RecordingList& list, const WordCounter& words) {
    recountIfNeeded(list, words);
    // Seconds added and taken away again may leave a trace of rounding below zero.
    TranscriptStats stats = m_stats;
    stats.totalRecordingSeconds = std::max(0.0, stats.totalRecordingSeconds);
    return stats;
}

QList<AppUsage> TranscriptTotals::topApps(int limit, const RecordingList& list,
                                          const WordCounter& words) {
    recountIfNeeded(list, words);
    struct Ranked {
        QString bundleID;
        const App* app;
    };
    std::vector<Ranked> ranked;
    for (auto app = m_apps.cbegin(); app != m_apps.cend(); ++app)
        if (app->words > 0 && !app->names.empty())
            ranked.push_back({app.key(), &*app});
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.app->words != b.app->words
                   ? a.app->words > b.app->words
                   : a.app->names.crbegin()->first > b.app->names.crbegin()->first;
    });
    QList<AppUsage> top;
    for (const Ranked& each : ranked) {
        if (top.size() >= std::max(limit, 0))
            break;
        top.append({each.bundleID, each.app->names.crbegin()->second, each.app->words});
    }
    return top;
}
