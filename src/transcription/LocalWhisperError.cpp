/*
 * Builds the user's text for an on-device failure. The load and transcription messages end with
 * the detail; the other two ignore it, so callers may leave it empty.
 */
#include "transcription/LocalWhisperError.h"

QString LocalWhisperFailure::message() const {
    switch (error) {
    case LocalWhisperError::loadFailed:
        return QStringLiteral("Could not load Whisper model: ") + detail;
    case LocalWhisperError::transcribeFailed:
        return QStringLiteral("On-device transcription failed: ") + detail;
    case LocalWhisperError::modelNotReady:
        return QStringLiteral(
            "On-device Whisper model is not loaded yet. Open Settings → General → "
            "Transcription engine to download it.");
    case LocalWhisperError::empty:
        return QStringLiteral("On-device Whisper returned an empty transcript.");
    }
    // Reached only for a value outside the enum.
    return {};
}
