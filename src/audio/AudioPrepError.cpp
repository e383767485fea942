/*
 * Builds the text of a failure as a fixed prefix plus detail; noAudioTrack is a complete sentence
 * and leaves detail out.
 */
#include "audio/AudioPrepError.h"

QString AudioPrepFailure::message() const {
    switch (error) {
    case AudioPrepError::readerSetupFailed:
        return QStringLiteral("Reader setup failed: ") + detail;
    case AudioPrepError::writerSetupFailed:
        return QStringLiteral("Writer setup failed: ") + detail;
    case AudioPrepError::transcodeFailed:
        return QStringLiteral("Transcode failed: ") + detail;
    case AudioPrepError::noAudioTrack:
        return QStringLiteral("No audio track in file.");
    }
    return {};
}
