#pragma once

#include <QString>

#include <optional>

// What the container of an audio file says about it, read with FFmpeg without decoding.
namespace AudioFileInfo {

enum class Problem { unreadable, noAudio, noDuration };

struct Failure {
    Problem problem;
    QString detail; // FFmpeg's description of an unreadable file
};

// The length of the file's first audio stream in seconds (the container's length when the
// stream states none). Nothing, with the reason in failure, when the file cannot be read, has
// no audio, or states no finite, non-negative length.
std::optional<double> duration(const QString& path, Failure* failure = nullptr);

} // namespace AudioFileInfo
