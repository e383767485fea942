/*
 * Answers model fetches either at once or when the test says so. A held fetch queues a promise and
 * suspends on its future; succeed() and fail() take the oldest entry off the queue and finish it,
 * which lets the coroutine return. With nothing pending, those calls and report() do nothing.
 */
#include "fakes/FakeWhisperModelSource.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>

struct FakeWhisperModelSource::Pending {
    WhisperKitModel model;
    Progress progress;
    QPromise<Fetched> promise;
};

FakeWhisperModelSource::FakeWhisperModelSource() = default;

FakeWhisperModelSource::~FakeWhisperModelSource() {
    // Ends each fetch still held with an error, so no awaiting coroutine is left suspended for
    // good. fail() removes one entry per call, which ends the loop.
    while (!m_pending.isEmpty())
        fail(QStringLiteral("source destroyed"));
}

QCoro::Task<WhisperModelSource::Fetched> FakeWhisperModelSource::fetch(WhisperKitModel model,
                                                                       Progress progress) {
    m_requests.append(model);
    if (!m_held) {
        if (!m_error.isEmpty())
            co_return Fetched{QString(), m_error};
        co_return Fetched{pathFor(model), {}};
    }
    // Shared by the queue and this coroutine, so the promise outlives its removal from the queue.
    auto pending = std::make_shared<Pending>(Pending{model, std::move(progress), {}});
    pending->promise.start();
    const QFuture<Fetched> done = pending->promise.future();
    m_pending.append(pending);
    co_return co_await done;
}

// Read only when a fetch begins: clearing it does not release fetches already pending.
void FakeWhisperModelSource::setHeld(bool held) {
    m_held = held;
}

void FakeWhisperModelSource::setError(const QString& error) {
    m_error = error;
}

QList<WhisperKitModel> FakeWhisperModelSource::requests() const {
    return m_requests;
}

int FakeWhisperModelSource::pendingCount() const {
    return static_cast<int>(m_pending.size());
}

void FakeWhisperModelSource::report(double fraction) {
    if (!m_pending.isEmpty() && m_pending.first()->progress)
        m_pending.first()->progress(fraction);
}

void FakeWhisperModelSource::succeed() {
    if (m_pending.isEmpty())
        return;
    // Dequeued before the promise finishes, so whatever the completion sets off no longer finds
    // this fetch pending.
    const auto pending = m_pending.takeFirst();
    // Kept so that reportAfterEnd() can play a late progress report, after the fetch has its
    // result.
    m_lastEnded = pending->progress;
    pending->promise.addResult(Fetched{pathFor(pending->model), {}});
    pending->promise.finish();
}

void FakeWhisperModelSource::fail(const QString& error) {
    if (m_pending.isEmpty())
        return;
    const auto pending = m_pending.takeFirst();
    m_lastEnded = pending->progress;
    pending->promise.addResult(Fetched{QString(), error});
    pending->promise.finish();
}

void FakeWhisperModelSource::reportAfterEnd(double fraction) {
    if (m_lastEnded)
        m_lastEnded(fraction);
}

QString FakeWhisperModelSource::pathFor(WhisperKitModel model) {
    return QStringLiteral("/fake-models/") + model.rawValue();
}
