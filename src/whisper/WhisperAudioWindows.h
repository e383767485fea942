#pragma once

#include <cstddef>
#include <vector>

// Cuts audio into windows of at most 30 s. Where more than 30 s remain, a window ends at the
// quietest 100 ms of its last 10 s, so that words are rarely cut in two.
namespace WhisperAudioWindows {

struct Window {
    size_t start = 0;
    size_t length = 0;
};

constexpr size_t WindowSamples = 30 * 16000;

std::vector<Window> split(const float* samples, size_t count);

} // namespace WhisperAudioWindows
