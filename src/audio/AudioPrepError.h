#pragma once

#include <QString>

// The failures of preparing audio for upload.
enum class AudioPrepError { readerSetupFailed, writerSetupFailed, transcodeFailed, noAudioTrack };

// An error with the reason its case carries (appended to the message).
struct AudioPrepFailure {
    AudioPrepError error;
    QString detail;

    QString message() const;
};
