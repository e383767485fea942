#pragma once

#include <cstddef>
#include <vector>

// One block of captured audio as 32-bit float samples, one plane per channel
// (non-interleaved), at the device's own rate.
struct PcmBuffer {
    int sampleRate = 0;
    int channels = 0;
    std::size_t frames = 0;
    std::vector<float> samples; // channels * frames; channel c starts at c * frames

    const float* channel(int c) const {
        return samples.data() + static_cast<std::size_t>(c) * frames;
    }
    float* channel(int c) { return samples.data() + static_cast<std::size_t>(c) * frames; }
};
