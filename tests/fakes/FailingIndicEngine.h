#pragma once

#include "transcription/TranscriptionEngine.h"

// An Indic engine that answers every transcription with a scripted failure.
class FailingIndicEngine : public TranscriptionEngine {
public:
    int calls = 0;

    QCoro::Task<TranscriptionResult> transcribe(QString, std::optional<QString>,
                                                CancellationToken) override {
        ++calls;
        co_return TranscriptionResult{
            {},
            TranscriptionFailure{TranscriptionFailure::Kind::failed,
                                 QStringLiteral("Indic engine unavailable.")}};
    }
};
