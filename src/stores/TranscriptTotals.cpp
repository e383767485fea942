/*
 * Keeps running totals of words, seconds and words per application, so that a change to the list
 * costs only the recordings it touches. apply() turns each change into recordings to add or
 * subtract, and count() does the arithmetic. For a full count made separately, beginCount() gives
 * a ticket and starts queuing changes, and take() installs the result and replays the queue. When
 * the totals are not known, stats() and topApps() first count the list themselves.
 */
#include "stores/TranscriptTotals.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The application a record's words count for, when they count for one.
const DeliveryDestination* creditedApp(const StoredRecording& recording) {
    // The pointer leads into `recording` and must not outlive it.
    return recording.status.isSucceeded() && recording.deliveredTo ? &*recording.deliveredTo
                                                                   : nullptr;
}

} // namespace

void TranscriptTotals::apply(const RecordingsChange& change, const RecordingList& list,
                             const WordCounter& words) {
    if (change.kind == RecordingsChange::Kind::reset) {
        // Dropping the queue as well makes take() refuse a count that was begun before the reset.
        m_known = false;
        m_followedWhileCounting.reset();
        return;
    }
    // With no totals and no count under way the change can be ignored: the next count reads the
    // whole list.
    if (!m_known && !m_followedWhileCounting)
        return;
    switch (change.kind) {
    case RecordingsChange::Kind::inserted:
        // `list` is the list after the change, with the new recording at the front.
        follow(list.at(0), 1, words);
        return;
    case RecordingsChange::Kind::edited:
        // Subtracting the old version and adding the new one covers every kind of edit, even a
        // changed status or application. An edit from 120 to 90 words changes the total by -120 +
        // 90.
        follow(change.before, -1, words);
        follow(list.at(change.position), 1, words);
        return;
    case RecordingsChange::Kind::removed:
        for (const StoredRecording& recording : change.removed)
            follow(recording, -1, words);
        return;
    case RecordingsChange::Kind::reset:
        return;
    }
}

void TranscriptTotals::follow(const StoredRecording& recording, int sign,
                              const WordCounter& words) {
    if (m_known)
        count(m_totals, recording, sign, words);
    else
        m_followedWhileCounting->push_back({recording, sign});
}

void TranscriptTotals::count(Counted& totals, const StoredRecording& recording, int sign,
                             const WordCounter& words) {
    if (!recording.status.isSucceeded())
        return;
    // `words` has to give the same number when a recording is taken away as when it was added, or
    // the totals drift.
    const qint64 counted = words(recording);
    totals.stats.totalWords += sign * counted;
    totals.stats.totalRecordingSeconds += sign * recording.usableDuration().value_or(0);
    const DeliveryDestination* destination = creditedApp(recording);
    if (!destination)
        return;
    App& app = totals.apps[destination->bundleID];
    app.words += sign * counted;
    const qint64 at = recording.createdAt.toMSecsSinceEpoch();
    if (sign > 0) {
        // Names are kept under their creation time, so the last entry is the newest name, and
        // removing that recording brings back the one before.
        app.names.emplace(at, destination->appName);
        return;
    }
    // Recordings can share a millisecond, so the name is compared too, and just one matching entry
    // is erased.
    auto [first, last] = app.names.equal_range(at);
    const auto named = std::find_if(
        first, last, [&](const auto& entry) { return entry.second == destination->appName; });
    if (named != last)
        app.names.erase(named);
    if (app.names.empty())
        totals.apps.remove(destination->bundleID);
}

TranscriptTotals::Counted TranscriptTotals::countAll(const RecordingList& list,
                                                     const WordCounter& words) {
    Counted totals;
    for (const StoredRecording& recording : list)
        count(totals, recording, 1, words);
    return totals;
}

quint64 TranscriptTotals::beginCount() {
    m_known = false;
    m_followedWhileCounting.emplace();
    // A new ticket makes take() refuse the result of any earlier count. The count must use the
    // list as it is at this call, since later changes are queued.
    return ++m_ticket;
}

void TranscriptTotals::take(quint64 ticket, Counted counted, const WordCounter& words) {
    if (ticket != m_ticket || m_known || !m_followedWhileCounting)
        return;
    m_totals = std::move(counted);
    m_known = true;
    // The queue is replayed on top of the installed count, so this must follow the assignment of
    // `m_totals`.
    const std::vector<Followed> followed = std::move(*m_followedWhileCounting);
    m_followedWhileCounting.reset();
    for (const Followed& change : followed)
        count(m_totals, change.recording, change.sign, words);
}

void TranscriptTotals::recountIfNeeded(const RecordingList& list, const WordCounter& words) {
    if (m_known)
        return;
    m_totals = countAll(list, words);
    // `list` already contains the queued changes, so replaying them would count them twice;
    // without the queue a late take() does nothing.
    m_followedWhileCounting.reset();
    m_known = true;
}

TranscriptStats TranscriptTotals::stats(const RecordingList& list, const WordCounter& words) {
    recountIfNeeded(list, words);
    // Seconds added and taken away again may leave a trace of rounding below zero.
    TranscriptStats stats = m_totals.stats;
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
    // The check for names protects the crbegin() calls below. The pointers stay valid because
    // `m_totals.apps` is not changed before the function returns.
    for (auto app = m_totals.apps.cbegin(); app != m_totals.apps.cend(); ++app)
        if (app->words > 0 && !app->names.empty())
            ranked.push_back({app.key(), &*app});
    // Equal words are ordered by the newest recording, latest first.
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
