#pragma once

#include "core/CancellationToken.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// Why an engine gave no transcript.
struct TranscriptionFailure {
    enum class Kind {
        failed,    // the engine's own error; message says what went wrong
        noSpeech,  // the engine heard nothing (an empty transcript)
        cancelled, // the caller cancelled
    };
    Kind kind = Kind::failed;
    QString message; // user-facing
};

// Exactly one of the two is set.
struct TranscriptionResult {
    std::optional<QString> text;
    std::optional<TranscriptionFailure> failure;
};

// An engine that turns an audio file into text: the on-device engines (Whisper, Indic) and the
// online route (OnlineTranscriptionEngine). The pipeline awaits this one result from any of them.
class TranscriptionEngine {
public:
    virtual ~TranscriptionEngine() = default;

    // language: a language code as the caller has it ("en", "hi"), or nothing. Runs on the GUI
    // thread; the engine does its heavy work elsewhere.
    virtual QCoro::Task<TranscriptionResult> transcribe(QString audioFilePath,
                                                        std::optional<QString> language,
                                                        CancellationToken cancel) = 0;
};
