#pragma once

#include <cstddef>

// No single FFmpeg allocation may exceed maximumBytes. A container's header can declare a chunk
// (a RIFF LIST, a metadata tag) of any size, and FFmpeg allocates what it declares before it
// reads a byte of it: 97 bytes of WAV asked for 620 MB. The largest allocation a day of audio
// needs (an MPEG-4 sample index) stays well below the cap.
namespace FfmpegAllocationCap {

inline constexpr std::size_t maximumBytes = std::size_t(256) << 20;

// Sets the cap for the process; every caller of FFmpeg's readers and writers calls it first.
void apply();

} // namespace FfmpegAllocationCap
