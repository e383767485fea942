#pragma once

#include <QString>

#include <variant>

// Whether a file chosen for import holds audio that can be transcribed, checked before
// anything is stored: FFmpeg opens it as media with an audio stream of a positive length whose
// header declares values in range (AudioLimits), and its first samples decode. The path is
// opened as it is: AudioImport hands over its own copy of the chosen file.
namespace AudioFileProbe {

enum class Problem {
    unreadable,     // the file cannot be opened or copied (gone, no permission, disk full)
    notRegularFile, // a FIFO, a device, a socket or a folder: never opened
    notAudio,       // not media FFmpeg reads, or its audio does not decode
    noAudio,        // media without audio, or audio without length or samples
    outOfRange,     // a sample rate, channel count or length out of range
};

// The file's length in seconds when it passes, else why it does not.
std::variant<double, Problem> check(const QString& path);

} // namespace AudioFileProbe
