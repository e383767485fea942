/*
 * Turns audio chunks into a transcript in up to three steps: one upload, a polling wait if the
 * service goes on in the background, and one fetch of the note. A call remembers who was signed
 * in, and its token reads go through a check against that user, so the fetch after a long wait is
 * refused once the account has changed. Failures are passed on as error results, and the first one
 * ends the call. The coroutines resume on members of the engine, so it must outlive its running
 * tasks.
 */
#include "transcription/MRVCloudTranscriptionEngine.h"

#include "service/MurvaneAPI.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcCloudEngine, "com.murvane.mac.CloudEngine")

namespace {

// How often a wait looks at the cancellation flag.
constexpr std::chrono::milliseconds kCancelCheck{50};

// The one status after which an empty transcript means that nobody spoke.
const QString kCompletedStatus = QStringLiteral("completed");
// Marks a failure both in a note's transcript status and in an entry of the background list.
const QString kErrorStatus = QStringLiteral("error");

} // namespace

const QString MRVCloudTranscriptionEngine::TranscriptionFailedText =
    QStringLiteral("Transcription failed on the server.");
const QString MRVCloudTranscriptionEngine::BackgroundFailedText =
    QStringLiteral("Background transcription failed.");
const QString MRVCloudTranscriptionEngine::PollLimitText =
    QStringLiteral("The server is still processing this recording after 60 minutes. "
                   "Stopped waiting.");
const QString MRVCloudTranscriptionEngine::NoTranscriptText =
    QStringLiteral("The server returned no transcript.");

// Only a reference to `api` is kept, also by copies of the engine, so it must outlive them all.
MRVCloudTranscriptionEngine::MRVCloudTranscriptionEngine(MurvaneAPI& api, CurrentUser currentUser,
                                                         TokenSource tokens)
    : m_api(api)
    , m_currentUser(std::move(currentUser))
    , m_tokens(std::move(tokens)) {}

APIResult<QString> MRVCloudTranscriptionEngine::tokenFor(const std::optional<QString>& user) const {
    // Nobody signed in is refused even when `user` is empty too: without the first test, two empty
    // values would compare as equal and pass.
    const std::optional<QString> current = m_currentUser();
    if (!current || current != user)
        return MRVAPIError::unauthorized();
    const std::optional<QString> token = m_tokens();
    if (!token || token->isEmpty())
        return MRVAPIError::unauthorized();
    return *token;
}

QCoro::Task<bool> MRVCloudTranscriptionEngine::sleep(std::chrono::milliseconds duration,
                                                     CancellationToken cancel) const {
    QElapsedTimer elapsed;
    elapsed.start();
    // True means the full time has passed, false that the caller cancelled. The flag is tested
    // before the time, so a cancellation during the last tick still gives false. The remaining
    // time comes from the clock and not from counting ticks, so late timers do not add up; 120 ms
    // is slept as about 50, 50 and 20 ms.
    while (!cancel.isCancelled()) {
        const auto left = duration - std::chrono::milliseconds(elapsed.elapsed());
        if (left <= std::chrono::milliseconds::zero())
            co_return true;
        auto tick = QCoro::sleepFor(std::min(left, kCancelCheck));
        co_await tick;
    }
    co_return false;
}

QCoro::Task<APIResult<QString>> MRVCloudTranscriptionEngine::transcribeV2Chunked(
    QStringList chunkPaths, QList<double> chunkDurations, std::optional<QString> language,
    QString via, BackgroundCallback onBackgroundProcessing, CancellationToken cancel) {
    // Taken before the upload and used again for the fetch, so the transcript is requested only
    // for the user who started the call.
    const std::optional<QString> user = m_currentUser();
    if (!user)
        co_return MRVAPIError::unauthorized();
    const APIResult<QString> token = tokenFor(user);
    if (!token.ok())
        co_return token.error();

    qCInfo(lcCloudEngine, "uploading %lld chunks", static_cast<long long>(chunkPaths.size()));
    auto uploading = m_api.processNoteV2Chunked(token.value(), chunkPaths, chunkDurations, language,
                                                via, cancel);
    const APIResult<ProcessNoteResult> upload = co_await uploading;
    if (!upload.ok())
        co_return upload.error();
    const ProcessNoteResult note = upload.value();

    // The callback gets the note identifier before the wait starts, so the caller has it even if
    // the wait then fails or is cancelled.
    if (note.processInBackground) {
        if (onBackgroundProcessing)
            onBackgroundProcessing(note.noteId);
        auto waiting = pollUntilNoLongerInFlight(note.noteId, cancel);
        const APIResult<void> waited = co_await waiting;
        if (!waited.ok())
            co_return waited.error();
    }

    // The wait may have run long; the token may have been refreshed meanwhile.
    auto fetching = fetchTranscriptFor(user, note.noteId, cancel);
    co_return co_await fetching;
}

QCoro::Task<APIResult<QString>>
MRVCloudTranscriptionEngine::fetchTranscript(QString noteId, CancellationToken cancel) {
    auto fetching = fetchTranscriptFor(m_currentUser(), std::move(noteId), cancel);
    co_return co_await fetching;
}

QCoro::Task<APIResult<QString>>
MRVCloudTranscriptionEngine::fetchTranscriptFor(std::optional<QString> user, QString noteId,
                                                CancellationToken cancel) {
    // With no user given, tokenFor refuses, so no request is sent while signed out.
    const APIResult<QString> token = tokenFor(user);
    if (!token.ok())
        co_return token.error();
    auto fetching = m_api.getNote(token.value(), noteId, cancel);
    const APIResult<V2NoteDetail> detail = co_await fetching;
    if (!detail.ok())
        co_return detail.error();
    // Tested before the text, so a failed note is an error even if it carries some transcript.
    if (detail.value().transcriptStatus == kErrorStatus)
        co_return MRVAPIError::server(0, TranscriptionFailedText);
    const QString transcript = detail.value().transcript();
    // Text counts whatever the other status is. Without text, "completed" passes as an empty
    // success, while a status such as "processing" ends in NoTranscriptText.
    if (transcript.isEmpty() && detail.value().transcriptStatus != kCompletedStatus) {
        qCWarning(lcCloudEngine, "note without transcript, status %s",
                  qUtf8Printable(detail.value().transcriptStatus));
        co_return MRVAPIError::server(0, NoTranscriptText);
    }
    co_return transcript;
}

QCoro::Task<APIResult<void>>
MRVCloudTranscriptionEngine::pollUntilNoLongerInFlight(QString noteId, CancellationToken cancel) {
    const std::optional<QString> user = m_currentUser();
    if (!user)
        co_return MRVAPIError::unauthorized();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (cancel.isCancelled())
            co_return MRVAPIError::cancelled();
        // Tested once per round, before the pause, so the wait can overrun the limit by one pause
        // and one request. With the defaults (5 s, 60 minutes) there are at most about 720 rounds.
        if (std::chrono::milliseconds(waited.elapsed()) >= m_pollLimit) {
            qCWarning(lcCloudEngine, "pollUntilNoLongerInFlight: gave up after the time limit");
            co_return MRVAPIError::server(0, PollLimitText);
        }
        // The pause comes before the request, so even the first look at the list happens one
        // interval after the call.
        auto pause = sleep(m_pollInterval, cancel);
        if (!co_await pause)
            co_return MRVAPIError::cancelled();
        const APIResult<QString> token = tokenFor(user);
        if (!token.ok()) {
            qCInfo(lcCloudEngine, "pollUntilNoLongerInFlight: signed out or user changed");
            co_return token.error();
        }
        auto listing = m_api.getBackgroundProcesses(token.value(), cancel);
        const APIResult<QList<V2BackgroundProcess>> list = co_await listing;
        if (!list.ok())
            co_return list.error();
        const auto entry = std::find_if(
            list.value().cbegin(), list.value().cend(),
            [&noteId](const V2BackgroundProcess& process) { return process.noteId == noteId; });
        // A note that was not in the list at the first look ends the wait in the same way as one
        // that has left it.
        if (entry == list.value().cend()) {
            qCInfo(lcCloudEngine, "pollUntilNoLongerInFlight: noteId no longer in flight");
            co_return APIResult<void>();
        }
        // Any other status keeps the loop going until the note leaves the list or another exit is
        // reached.
        if (entry->status == kErrorStatus)
            co_return MRVAPIError::server(0, BackgroundFailedText);
    }
}
