#pragma once

#include "transcription/MRVCloudTranscriptionEngine.h"
#include "transcription/TranscriptionEngine.h"

#include <functional>
#include <optional>

class MurvaneAPI;

// The online route of one recording: its audio goes to the cloud service as a note and comes
// back as the note's transcript. An imported file is compacted first (when that fails, the file
// itself goes up, marked as not yet converted); a recording longer than 1200 s goes up in
// chunks of about 900 s through the cloud engine, a shorter one (or one that could not be cut)
// as one file; a note the service goes on processing in the background is waited for. Every
// temporary file made on the way is gone when transcribe() returns. Any failure is `Failed`
// with the service's message. Made for one recording; GUI thread only.
class OnlineTranscriptionEngine : public TranscriptionEngine {
public:
    // What the route needs to know of the recording besides its audio.
    struct Recording {
        bool imported = false;          // chosen by the user rather than recorded here
        std::optional<double> duration; // seconds, when known
    };
    // The stored access token while someone is signed in; nothing otherwise.
    using TokenSource = std::function<std::optional<QString>()>;

    // A recording longer than this (seconds) goes up in chunks of about chunkTargetDuration.
    static constexpr double longRecordingThreshold = 1200;
    static constexpr double chunkTargetDuration = 900;

    OnlineTranscriptionEngine(MurvaneAPI& api, MRVCloudTranscriptionEngine cloud,
                              TokenSource usableToken, Recording recording,
                              MRVCloudTranscriptionEngine::BackgroundCallback onBackground);

    QCoro::Task<TranscriptionResult> transcribe(QString audioFilePath,
                                                std::optional<QString> language,
                                                CancellationToken cancel) override;

private:
    QCoro::Task<APIResult<QString>> upload(QString audioFilePath, std::optional<QString> language,
                                           CancellationToken cancel);
    QCoro::Task<APIResult<QString>> transcribeSingleNote(QString uploadFile,
                                                         std::optional<QString> language,
                                                         bool preConverted,
                                                         CancellationToken cancel);
    QString via() const;

    MurvaneAPI& m_api;
    MRVCloudTranscriptionEngine m_cloud;
    TokenSource m_usableToken;
    Recording m_recording;
    MRVCloudTranscriptionEngine::BackgroundCallback m_onBackground;
};
