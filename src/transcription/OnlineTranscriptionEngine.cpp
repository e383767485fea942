/*
 * Takes one recording from its file to a transcript: it compacts an imported file, cuts a long one
 * into chunks, and uploads either the chunks or a single note. Compacting and cutting are optional
 * gains, so when one of them fails the route goes on with the file it already has. `upload`
 * collects the temporary files as they appear and removes them on each of its ways out.
 * Cancellation is looked at between the steps and also handed to the cloud calls.
 */
#include "transcription/OnlineTranscriptionEngine.h"

#include "audio/AudioPreparer.h"
#include "service/MurvaneAPI.h"

#include <QFile>

namespace {

// The result of each removal is ignored, so a file that is already gone does not keep the others
// from being deleted.
void removeTemporaryFiles(const QStringList& paths) {
    for (const QString& path : paths)
        QFile::remove(path);
}

} // namespace

OnlineTranscriptionEngine::OnlineTranscriptionEngine(
    MurvaneAPI& api, MRVCloudTranscriptionEngine cloud, TokenSource usableToken,
    Recording recording, MRVCloudTranscriptionEngine::BackgroundCallback onBackground)
    : m_api(api)
    , m_cloud(std::move(cloud))
    , m_usableToken(std::move(usableToken))
    , m_recording(recording)
    , m_onBackground(std::move(onBackground)) {}

QString OnlineTranscriptionEngine::via() const {
    return m_recording.imported ? QStringLiteral("upload") : QStringLiteral("recording");
}

QCoro::Task<TranscriptionResult>
OnlineTranscriptionEngine::transcribe(QString audioFilePath, std::optional<QString> language,
                                      CancellationToken cancel) {
    QCoro::Task<APIResult<QString>> uploading = upload(audioFilePath, language, cancel);
    const APIResult<QString> uploaded = co_await uploading;
    // An empty transcript is passed on as a success here. A cancelled upload comes out as kind
    // `failed`, like the other errors, with its message.
    if (uploaded.ok())
        co_return TranscriptionResult{uploaded.value(), std::nullopt};
    co_return TranscriptionResult{
        std::nullopt,
        TranscriptionFailure{TranscriptionFailure::Kind::failed, uploaded.error().message()}};
}

QCoro::Task<APIResult<QString>> OnlineTranscriptionEngine::upload(QString audioFilePath,
                                                                  std::optional<QString> language,
                                                                  CancellationToken cancel) {
    QStringList temporaryFiles;
    QString uploadFile = audioFilePath;
    // Stays true for audio recorded here, which skips compacting; it turns false only when
    // compacting an import fails.
    bool preConverted = true;
    if (m_recording.imported) {
        QCoro::Task<AudioPreparer::Compacted> compacting =
            AudioPreparer::ensureCompact(audioFilePath);
        const AudioPreparer::Compacted compacted = co_await compacting;
        if (!compacted.failure) {
            uploadFile = compacted.path;
            // The path is deleted later only if it is marked temporary, so a path that is not,
            // such as a file of the user's, stays in place.
            if (compacted.isTemporary)
                temporaryFiles.append(uploadFile);
        } else {
            preConverted = false;
        }
    }
    if (cancel.isCancelled()) {
        removeTemporaryFiles(temporaryFiles);
        co_return MRVAPIError::cancelled();
    }

    std::optional<AudioPreparer::Chunked> chunked;
    // The comparison is strict: 1200 s still goes up as one file, 1201 s is cut. A recording of
    // unknown duration also goes up whole.
    if (m_recording.duration && *m_recording.duration > longRecordingThreshold) {
        QCoro::Task<AudioPreparer::Chunked> chunking =
            AudioPreparer::chunkForUpload(uploadFile, chunkTargetDuration);
        AudioPreparer::Chunked chunks = co_await chunking;
        if (!chunks.failure) {
            // Prepending puts the chunks ahead of the compacted file they were cut from: chunks a
            // and b with file m give b, a, m. This list serves only for deletion; the upload order
            // is taken from `chunked`.
            for (const AudioPreparer::Chunk& chunk : std::as_const(chunks.chunks))
                temporaryFiles.prepend(chunk.path);
            chunked = std::move(chunks);
        }
    }
    if (cancel.isCancelled()) {
        removeTemporaryFiles(temporaryFiles);
        co_return MRVAPIError::cancelled();
    }

    APIResult<QString> text;
    if (chunked) {
        QStringList paths;
        QList<double> durations;
        // Both lists are filled in the same pass, so a path and its duration share one index.
        for (const AudioPreparer::Chunk& chunk : std::as_const(chunked->chunks)) {
            paths.append(chunk.path);
            durations.append(chunk.duration);
        }
        QCoro::Task<APIResult<QString>> uploading =
            m_cloud.transcribeV2Chunked(paths, durations, language, via(), m_onBackground, cancel);
        text = co_await uploading;
    } else {
        QCoro::Task<APIResult<QString>> uploading =
            transcribeSingleNote(uploadFile, language, preConverted, cancel);
        text = co_await uploading;
    }
    // Must come after the awaited upload, which still needs the files; success and failure both
    // pass through here.
    removeTemporaryFiles(temporaryFiles);
    co_return text;
}

QCoro::Task<APIResult<QString>>
OnlineTranscriptionEngine::transcribeSingleNote(QString uploadFile, std::optional<QString> language,
                                                bool preConverted, CancellationToken cancel) {
    const std::optional<QString> token = m_usableToken();
    if (!token)
        co_return MRVAPIError::unauthorized();
    QCoro::Task<APIResult<ProcessNoteResult>> uploading =
        m_api.processNoteV2(*token, uploadFile, language, via(), preConverted, cancel);
    const APIResult<ProcessNoteResult> note = co_await uploading;
    if (!note.ok())
        co_return note.error();
    // The upload has already succeeded, so cancelling here does not undo it; it only skips the
    // callback, the wait and the fetch.
    if (cancel.isCancelled())
        co_return MRVAPIError::cancelled();
    if (note.value().processInBackground) {
        if (m_onBackground)
            m_onBackground(note.value().noteId);
        QCoro::Task<APIResult<void>> waiting =
            m_cloud.pollUntilNoLongerInFlight(note.value().noteId, cancel);
        const APIResult<void> waited = co_await waiting;
        if (!waited.ok())
            co_return waited.error();
        if (cancel.isCancelled())
            co_return MRVAPIError::cancelled();
    }
    // The token from the upload is not reused: the cloud engine reads a new one, as the wait may
    // have been long.
    QCoro::Task<APIResult<QString>> fetching = m_cloud.fetchTranscript(note.value().noteId, cancel);
    co_return co_await fetching;
}
