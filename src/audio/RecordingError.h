#pragma once

#include <QString>

#include <optional>

// The failures of microphone capture.
enum class RecordingError {
    engineStartFailed,
    fileCreationFailed,
    microphonePermissionDenied,
    converterUnavailable,
    recordingTooShort, // the silent discard of a recording under half a second
    notRecording,
    noInputDevice,
    inputDeviceLost, // the microphone went away while recording; the audio so far is kept
    noAudioCaptured, // the recording holds no audio; the file is kept
    cancelled,       // a cancel arrived while capture was starting or stopping
};

// An error with the underlying reason some cases carry (appended to their message).
struct RecordingFailure {
    RecordingError error;
    QString detail;

    QString message() const;
};

// What start() and stop() give: the recording's file, a failure, or both when a failed
// recording is kept (inputDeviceLost, noAudioCaptured).
struct RecordingResult {
    QString path;
    std::optional<RecordingFailure> failure;

    bool succeeded() const { return !failure.has_value(); }
};
