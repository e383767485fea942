#pragma once

#include "transcription/WhisperKitModel.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

// Provides the model file of a Whisper variant on disk, fetching it when needed.
class WhisperModelSource {
public:
    virtual ~WhisperModelSource() = default;

    // Receives the fraction of the file fetched so far (0 to 1), on the thread that called
    // fetch().
    using Progress = std::function<void(double fraction)>;

    struct Fetched {
        QString modelFilePath; // empty on failure
        QString error;         // user-facing cause, when modelFilePath is empty
    };

    virtual QCoro::Task<Fetched> fetch(WhisperKitModel model, Progress progress) = 0;
};
