#pragma once

#include <cmath>

// The ranges of what an audio file's header may declare before anything is sized or built from
// it (a resampler, a buffer, a chunk plan). A value outside them is refused, not clamped: a file
// that declares half a gigahertz or a thousand channels is not audio a person recorded.
namespace AudioLimits {

// From telephone-grade speech up to the highest rate studio recorders write.
inline constexpr int minimumSampleRate = 1000;
inline constexpr int maximumSampleRate = 768000;
inline constexpr int maximumChannels = 64;
// A day: longer than any meeting, and what a whole file decoded for transcription can hold.
inline constexpr double maximumSeconds = 24.0 * 3600.0;

inline bool sampleRateInRange(int rate) {
    return rate >= minimumSampleRate && rate <= maximumSampleRate;
}

inline bool channelsInRange(int channels) {
    return channels >= 1 && channels <= maximumChannels;
}

inline bool secondsInRange(double seconds) {
    return std::isfinite(seconds) && seconds >= 0.0 && seconds <= maximumSeconds;
}

} // namespace AudioLimits
