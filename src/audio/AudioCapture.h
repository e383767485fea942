#pragma once

#include "audio/RecordingError.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// What a dictation needs of microphone capture: start, stop with the finished file, discard.
class AudioCapture {
public:
    virtual ~AudioCapture() = default;

    // Starts recording from the chosen microphone (nothing: the system default).
    virtual QCoro::Task<RecordingResult> start(std::optional<QString> selectedMicrophoneUID) = 0;
    // Ends the recording and gives its file.
    virtual QCoro::Task<RecordingResult> stop() = 0;
    // Discards the running recording, or the one being started or stopped.
    virtual void cancel() = 0;
    // The process is ending while a stop is under way: finishes the files of the recordings
    // being stopped at once and hands them over (the stops then give nothing). A recording too
    // short to keep, or without audio, is deleted instead.
    virtual QStringList finishStopsNow() = 0;
};
