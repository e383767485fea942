#pragma once

#include <cstddef>
#include <vector>

struct AVTXContext;

// The log-mel spectrogram as Whisper defines it: 16 kHz samples, 400-sample periodic Hann
// window, hop 160, centred frames (reflected at the start), power spectrum through the model's
// filter bank, log10 clamped to 8 below the maximum, then (x + 4) / 4. The 400-point DFT is
// split into five 80-point FFTs (FFmpeg's tx, which has fast transforms only for lengths of
// 2^n times 3, 5 or 15) joined with twiddle factors. Not thread-safe: one instance per thread.
class WhisperMelFeatures {
public:
    static constexpr int FftSize = 400;
    static constexpr int HopLength = 160;
    static constexpr int Bins = FftSize / 2 + 1;

    // `filters` holds melCount rows of Bins weights.
    WhisperMelFeatures(std::vector<float> filters, int melCount);
    ~WhisperMelFeatures();
    WhisperMelFeatures(const WhisperMelFeatures&) = delete;
    WhisperMelFeatures& operator=(const WhisperMelFeatures&) = delete;

    // `frames` frames of the samples followed by silence, as [melCount × frames].
    [[nodiscard]] std::vector<float> compute(const float* samples, size_t count, int frames) const;

private:
    std::vector<float> m_filters;
    int m_melCount;
    void powerSpectrum(const float* frame, float* power) const;

    static constexpr int Radix = 5;
    static constexpr int SubLength = FftSize / Radix;

    std::vector<float> m_window;
    std::vector<float> m_twiddleRe; // [Radix × Bins]
    std::vector<float> m_twiddleIm;
    AVTXContext* m_fft = nullptr;
    void (*m_transform)(AVTXContext*, void*, void*, ptrdiff_t) = nullptr;
};
