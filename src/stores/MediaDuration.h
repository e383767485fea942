#pragma once

#include <QString>

#include <optional>

// The playing time of an audio file, read with FFmpeg.
namespace MediaDuration {

// Seconds, when the file is media with a positive, finite length; nothing otherwise.
std::optional<double> of(const QString& path);

} // namespace MediaDuration
