#pragma once

#include <QString>

#include <variant>

// Whether a file chosen for import holds audio that can be transcribed, checked before
// anything is stored: it can be read, FFmpeg opens it as media with an audio stream of a
// positive length, and its first samples decode.
namespace AudioFileProbe {

enum class Problem {
    unreadable, // the file cannot be opened at all (gone, no permission, not a file)
    notAudio,   // not media FFmpeg reads, or its audio does not decode
    noAudio,    // media without audio, or audio without length or samples
};

// The file's length in seconds when it passes, else why it does not.
std::variant<double, Problem> check(const QString& path);

} // namespace AudioFileProbe
