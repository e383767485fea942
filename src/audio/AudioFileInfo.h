#pragma once

#include <QString>

#include <optional>

// What the container of an audio file says about it, read with FFmpeg without decoding.
namespace AudioFileInfo {

enum class Problem {
    unreadable,
    noAudio,
    noDuration,
    outOfRange, // a sample rate, channel count or length outside AudioLimits
};

// The detail of an outOfRange failure.
extern const QString outOfRangeDetail;

struct Failure {
    Problem problem;
    QString detail; // FFmpeg's description of an unreadable file
};

// The length of the file's first audio stream in seconds (the container's length when the
// stream states none). Nothing, with the reason in failure, when the file cannot be read, has
// no audio, states no finite, non-negative length, or declares a rate, channel count or length
// out of range (AudioLimits). Opens the path as it is: only for files of the application's own
// or ones already checked to be regular files (AudioImport).
std::optional<double> duration(const QString& path, Failure* failure = nullptr);

} // namespace AudioFileInfo
