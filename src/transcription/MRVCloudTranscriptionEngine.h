#pragma once

#include "core/CancellationToken.h"
#include "service/APIResult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class MurvaneAPI;

// Server-side transcription of a recording cut into chunks: uploads every chunk as one note,
// waits while the service still processes it in the background, fetches the note and gives its
// transcript. The background wait is offered on its own for single-file uploads and for notes
// an earlier run left processing. Keeps no state between calls; runs on the GUI thread.
//
// The wait polls the service's list of background notes every 5 s. It reads the access token
// afresh for every request, and ends when the note leaves the list, when the note is listed as
// failed, when a request fails, when the caller cancels, when the signed-in user changes or
// signs out, and after 60 minutes.
class MRVCloudTranscriptionEngine {
public:
    // The signed-in user's identifier; nothing unless a user is signed in (also offline).
    using CurrentUser = std::function<std::optional<QString>()>;
    // The access token to send; nothing when none is stored.
    using TokenSource = std::function<std::optional<QString>()>;
    // Called once with the note identifier when the service continues in the background.
    using BackgroundCallback = std::function<void(const QString& noteId)>;

    static constexpr std::chrono::milliseconds DefaultPollInterval{5000};
    static constexpr std::chrono::minutes DefaultPollLimit{60};

    static const QString TranscriptionFailedText; // "Transcription failed on the server."
    static const QString BackgroundFailedText;    // "Background transcription failed."
    static const QString PollLimitText;
    static const QString NoTranscriptText;

    // `tokens` reads the stored access token (the account's keychain item in the application).
    MRVCloudTranscriptionEngine(MurvaneAPI& api, CurrentUser currentUser, TokenSource tokens);

    void setPollInterval(std::chrono::milliseconds interval) { m_pollInterval = interval; }
    void setPollLimit(std::chrono::milliseconds limit) { m_pollLimit = limit; }

    // Uploads the chunk files with their durations (seconds), in the given order, as one note;
    // the transcript, untrimmed. `via` is "recording" or "upload". Neither deletes nor changes
    // the chunk files.
    QCoro::Task<APIResult<QString>>
    transcribeV2Chunked(QStringList chunkPaths, QList<double> chunkDurations,
                        std::optional<QString> language, QString via,
                        BackgroundCallback onBackgroundProcessing, CancellationToken cancel);

    // Waits until the service no longer lists the note as in flight. Returning says nothing
    // about success: the caller fetches the note.
    QCoro::Task<APIResult<void>> pollUntilNoLongerInFlight(QString noteId,
                                                           CancellationToken cancel);

    // Fetches the note's transcript, untrimmed: "Transcription failed on the server." when the
    // service marks the note failed, and NoTranscriptText when it has no text without having
    // completed (an empty completed note is a recording without speech).
    QCoro::Task<APIResult<QString>> fetchTranscript(QString noteId, CancellationToken cancel);

private:
    QCoro::Task<APIResult<QString>> fetchTranscriptFor(std::optional<QString> user, QString noteId,
                                                       CancellationToken cancel);
    // A non-empty token while the same user is signed in; else `unauthorized`.
    [[nodiscard]] APIResult<QString> tokenFor(const std::optional<QString>& user) const;
    QCoro::Task<bool> sleep(std::chrono::milliseconds duration, CancellationToken cancel) const;

    MurvaneAPI& m_api;
    CurrentUser m_currentUser;
    TokenSource m_tokens;
    std::chrono::milliseconds m_pollInterval = DefaultPollInterval;
    std::chrono::milliseconds m_pollLimit = DefaultPollLimit;
};
