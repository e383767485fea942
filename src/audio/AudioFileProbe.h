#pragma once

#include <QString>

#include <optional>

// Whether a file chosen for import holds audio that can be transcribed, checked before
// anything is stored: it can be read, FFmpeg opens it as media with an audio stream of a
// positive length, and its first samples decode.
namespace AudioFileProbe {

enum class Problem {
    unreadable, // the file cannot be opened at all (gone, no permission, not a file)
    notAudio,   // not media FFmpeg reads, or its audio does not decode
    noAudio,    // media without audio, or audio without length or samples
};

// Nothing when the file passes.
std::optional<Problem> check(const QString& path);

} // namespace AudioFileProbe
