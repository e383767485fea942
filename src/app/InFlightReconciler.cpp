/*
 * Finishes recordings that are still marked processing in the store. reconcile() collects them and
 * starts run(), which asks the server once for its background processes and then starts one
 * finish() per recording. finish() waits for a note that is still listed, fetches its transcript
 * and writes success or failure to the store. These coroutines can outlast the reconciler, so they
 * work on their parameters instead of members and check the cancellation token after each wait.
 */
#include "app/InFlightReconciler.h"

#include "service/MurvaneAPI.h"
#include "stores/RecordingsStore.h"

#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QSet>

Q_LOGGING_CATEGORY(lcReconciler, "com.murvane.mac.InFlightReconciler")

namespace {

// Writes the outcome when the store still belongs to the user the recording was found for.
void writeStatus(const QPointer<RecordingsStore>& store, const QString& userID, const QUuid& id,
                 const RecordingStatus& status) {
    // The user may have changed, or the store may be gone, while a request was running. The
    // outcome is then dropped, so it cannot land among another user's recordings.
    if (store && store->currentUserID() == userID)
        store->update(id, status);
}

} // namespace

InFlightReconciler::InFlightReconciler(RecordingsStore& store, MakeEngine makeEngine)
    : m_store(store)
    , m_makeEngine(std::move(makeEngine)) {}

InFlightReconciler::~InFlightReconciler() {
    // Coroutines that are still waiting see this when they resume, and return without writing a
    // status.
    m_alive.cancel();
}

void InFlightReconciler::reconcile(MurvaneAPI& api, const QString& userID, const QString& token) {
    QList<StoredRecording> processing;
    for (const StoredRecording& recording : m_store.recordings()) {
        if (recording.status.kind() == RecordingStatus::Case::processing)
            processing.append(recording);
    }
    // With nothing to finish, no request is made.
    if (processing.isEmpty())
        return;
    qCInfo(lcReconciler, "finishing %lld recordings still processing on the server",
           static_cast<long long>(processing.size()));
    run(api, QPointer<RecordingsStore>(&m_store), m_makeEngine, userID, token,
        std::move(processing), m_alive);
}

QCoro::Task<> InFlightReconciler::run(MurvaneAPI& api, QPointer<RecordingsStore> store,
                                      MakeEngine makeEngine, QString userID, QString token,
                                      QList<StoredRecording> recordings, CancellationToken alive) {
    QCoro::Task<APIResult<QList<V2BackgroundProcess>>> listing =
        api.getBackgroundProcesses(token, alive);
    const APIResult<QList<V2BackgroundProcess>> listed = co_await listing;
    if (alive.isCancelled())
        co_return;
    if (!listed.ok()) {
        // The recordings stay processing until the next sign-in.
        qCInfo(lcReconciler, "background notes could not be listed");
        co_return;
    }
    // A set of note ids lets each recording be checked without walking the server's list again.
    QSet<QString> inFlight;
    for (const V2BackgroundProcess& process : listed.value())
        inFlight.insert(process.noteId);
    for (const StoredRecording& recording : std::as_const(recordings)) {
        const bool stillListed = inFlight.contains(recording.status.payload());
        // The task is not awaited, so one slow note does not hold up the others. Each call gets
        // its own engine and its own copy of the recording.
        finish(makeEngine(), store, userID, recording, stillListed, alive);
    }
}

QCoro::Task<> InFlightReconciler::finish(MRVCloudTranscriptionEngine engine,
                                         QPointer<RecordingsStore> store, QString userID,
                                         StoredRecording recording, bool listed,
                                         CancellationToken alive) {
    // The payload of a processing status is the note id, the same id that run() looked up in the
    // server's list.
    const QString noteId = recording.status.payload();
    // A note that is no longer listed has nothing left to wait for, so its transcript is fetched
    // at once.
    if (listed) {
        QCoro::Task<APIResult<void>> waiting = engine.pollUntilNoLongerInFlight(noteId, alive);
        const APIResult<void> waited = co_await waiting;
        if (alive.isCancelled())
            co_return;
        // A failed wait ends the recording as failed with that error's text, and no transcript is
        // fetched.
        if (!waited.ok()) {
            writeStatus(store, userID, recording.id,
                        RecordingStatus::failed(waited.error().message()));
            co_return;
        }
    }
    QCoro::Task<APIResult<QString>> fetching = engine.fetchTranscript(noteId, alive);
    const APIResult<QString> fetched = co_await fetching;
    if (alive.isCancelled())
        co_return;
    if (fetched.ok()) {
        writeStatus(store, userID, recording.id, RecordingStatus::succeeded(fetched.value()));
        co_return;
    }
    // A note that the service marked failed reads plainly, without the server-error framing.
    const MRVAPIError failedOnServer =
        MRVAPIError::server(0, MRVCloudTranscriptionEngine::TranscriptionFailedText);
    // The whole error is compared, code 0 and text together; any other error is stored with its
    // own message().
    writeStatus(store, userID, recording.id,
                RecordingStatus::failed(fetched.error() == failedOnServer
                                            ? MRVCloudTranscriptionEngine::TranscriptionFailedText
                                            : fetched.error().message()));
}
