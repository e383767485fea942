#pragma once

#include "core/CancellationToken.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// Decoding parameters of one transcription (the standard Whisper parameters).
struct WhisperDecodingOptions {
    // Transcribe only; translation is never asked for.
    std::optional<QString> language; // ISO 639-1 code; nothing = detect
    double temperature = 0.0;
    double temperatureIncrement = 0.2;
    int temperatureFallbackCount = 5;
    int sampleLength = 224; // most tokens sampled per 30 s window
    int topK = 5;
    bool withoutTimestamps = true;
    bool suppressBlank = true;
    double compressionRatioThreshold = 2.4;
    double logProbThreshold = -1.0;
    double firstTokenLogProbThreshold = -1.5;
    double noSpeechThreshold = 0.6;
};

// What a transcription gives: the text of every window in order, and the language used.
struct WhisperTranscription {
    std::vector<QString> segments;
    QString language;
};

enum class WhisperRecognizerError {
    // The model file could not be read, or is not a valid Whisper model.
    invalidModel,
    // Decoding failed.
    decodeFailed,
    cancelled,
};

// A loaded Whisper model that transcribes 16 kHz mono float samples. Implementations are used
// from one thread at a time but may be created on one thread and used on another.
class WhisperRecognizer {
public:
    virtual ~WhisperRecognizer() = default;

    struct Result {
        std::optional<WhisperTranscription> transcription;
        std::optional<WhisperRecognizerError> error;
        QString errorDetail; // human-readable cause, for the user-facing message
    };

    // Samples are 16 kHz mono in [-1, 1]. Long audio is processed in 30 s windows. The token
    // is checked between windows and between decoding steps.
    virtual Result transcribe(const std::vector<float>& samples,
                              const WhisperDecodingOptions& options,
                              const CancellationToken& cancel) = 0;
};

// Creates recognizers from ggml model files.
class WhisperRecognizerFactory {
public:
    virtual ~WhisperRecognizerFactory() = default;

    struct Created {
        std::unique_ptr<WhisperRecognizer> recognizer;
        QString error; // set when recognizer is null
    };

    // May take seconds; called off the GUI thread.
    virtual Created create(const QString& modelFilePath) = 0;
};
