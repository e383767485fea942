#pragma once

#include <QString>

// Errors of the on-device Whisper engine.
enum class LocalWhisperError {
    loadFailed,       // detail: why the download or the model load failed
    transcribeFailed, // detail: why the transcription failed
    modelNotReady,
    empty,
};

struct LocalWhisperFailure {
    LocalWhisperError error;
    QString detail;

    // The user-facing text: the fixed message, followed by the detail where the error has one.
    [[nodiscard]] QString message() const;

    friend bool operator==(const LocalWhisperFailure&, const LocalWhisperFailure&) = default;
};
