/*
 * Maps each failure kind to a fixed English sentence. Two of them, the engine start and the file
 * creation, append the detail; with the other kinds a detail stays out of the text.
 */
#include "audio/RecordingError.h"

QString RecordingFailure::message() const {
    switch (error) {
    case RecordingError::engineStartFailed:
        return QStringLiteral("Audio engine failed to start: ") + detail;
    case RecordingError::fileCreationFailed:
        return QStringLiteral("Could not create audio file: ") + detail;
    case RecordingError::microphonePermissionDenied:
        return QStringLiteral("Microphone permission was not granted.");
    case RecordingError::converterUnavailable:
        return QStringLiteral("Could not configure audio converter.");
    case RecordingError::recordingTooShort:
        return QStringLiteral("Recording was too short.");
    case RecordingError::notRecording:
        return QStringLiteral("No recording in progress.");
    case RecordingError::noInputDevice:
        return QStringLiteral("No microphone is available.");
    case RecordingError::inputDeviceLost:
        return QStringLiteral("The microphone was disconnected during the recording.");
    case RecordingError::noAudioCaptured:
        return QStringLiteral("No audio was recorded from the microphone.");
    case RecordingError::cancelled:
        return QStringLiteral("Recording was cancelled.");
    }
    // Reached just when error holds a value outside the enumerators. The switch has no default, so
    // a compiler can warn when a new enumerator lacks its message.
    return {};
}
