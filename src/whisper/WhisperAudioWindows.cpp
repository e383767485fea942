/*
 * Walks through the audio from the front, taking full 30 s windows and moving each one's end back
 * to a quiet point, which is also where the next window starts, so the windows cover every sample
 * once and in order.
 */
#include "whisper/WhisperAudioWindows.h"

#include <limits>

namespace WhisperAudioWindows {

namespace {

constexpr size_t SearchSamples = 10 * 16000;
constexpr size_t FrameSamples = 1600;
constexpr size_t FrameStep = 160;

// The sample in the middle of the quietest frame of [from, to).
size_t quietestPoint(const float* samples, size_t from, size_t to) {
    double best = std::numeric_limits<double>::max();
    size_t bestStart = from;
    // With 160000 samples searched, the last frame starts 1600 before `to`, so a cut window has
    // 320800 to 479200 samples.
    for (size_t start = from; start + FrameSamples <= to; start += FrameStep) {
        double energy = 0.0;
        for (size_t i = start; i < start + FrameSamples; ++i)
            energy += static_cast<double>(samples[i]) * samples[i];
        // Strictly less, so among equally quiet frames, as in digital silence, the earliest wins.
        if (energy < best) {
            best = energy;
            bestStart = start;
        }
    }
    return bestStart + FrameSamples / 2;
}

} // namespace

std::vector<Window> split(const float* samples, size_t count) {
    std::vector<Window> windows;
    size_t start = 0;
    while (start < count) {
        if (count - start <= WindowSamples) {
            windows.push_back({start, count - start});
            break;
        }
        const size_t end = start + WindowSamples;
        const size_t cut = quietestPoint(samples, end - SearchSamples, end);
        windows.push_back({start, cut - start});
        start = cut;
    }
    return windows;
}

} // namespace WhisperAudioWindows
