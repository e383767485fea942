/*
 * Turns audio samples into a normalised log-mel spectrogram with one real transform per frame. The
 * constructor sets up the window and the transform; compute() takes each frame through window,
 * transform, power, filters and logarithm, then scales all values by their common maximum.
 * Although const, compute() works through the instance's FFT context, so an instance serves one
 * thread at a time.
 */
#include "whisper/WhisperMelSpectrogram.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

WhisperMelSpectrogram::WhisperMelSpectrogram(std::vector<float> filters, int melCount)
    : m_filters(std::move(filters))
    , m_melCount(melCount)
    , m_window(FftSize) {
    for (int i = 0; i < FftSize; ++i)
        m_window[i] =
            static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / FftSize));
    const float scale = 1.0f;
    av_tx_fn transform = nullptr;
    // A real transform of FftSize samples gives FftSize / 2 + 1 complex values, which `spectrum`
    // must have room for.
    if (av_tx_init(&m_fft, &transform, AV_TX_FLOAT_RDFT, 0, FftSize, &scale, AV_TX_UNALIGNED) < 0)
        throw std::runtime_error("FFT set-up failed");
    m_transform = transform;
}

WhisperMelSpectrogram::~WhisperMelSpectrogram() {
    av_tx_uninit(&m_fft);
}

std::vector<float> WhisperMelSpectrogram::compute(const float* samples, size_t count,
                                                  int frames) const {
    const auto sample = [&](int64_t index) -> float {
        // Sample -3 reads sample 3, so sample 0 itself is not repeated.
        if (index < 0)
            index = -index; // reflection of the start
        return static_cast<size_t>(index) < count ? samples[index] : 0.0f;
    };
    std::vector<float> mel(static_cast<size_t>(m_melCount) * frames);
    std::vector<float> input(FftSize + 2);
    std::vector<AVComplexFloat> spectrum(Bins);
    std::vector<float> power(Bins);
    for (int t = 0; t < frames; ++t) {
        const int64_t start = static_cast<int64_t>(t) * HopLength - FftSize / 2;
        // A frame wholly past the samples needs no transform; its zero power still passes through
        // the filters and comes out as log10(1e-10) = -10.
        if (start >= static_cast<int64_t>(count)) {
            std::fill(power.begin(), power.end(), 0.0f);
        } else {
            for (int i = 0; i < FftSize; ++i)
                input[i] = sample(start + i) * m_window[i];
            m_transform(m_fft, spectrum.data(), input.data(), sizeof(AVComplexFloat));
            for (int b = 0; b < Bins; ++b)
                power[b] = spectrum[b].re * spectrum[b].re + spectrum[b].im * spectrum[b].im;
        }
        for (int m = 0; m < m_melCount; ++m) {
            const float* filter = m_filters.data() + static_cast<size_t>(m) * Bins;
            double sum = 0.0;
            for (int b = 0; b < Bins; ++b)
                sum += static_cast<double>(filter[b]) * power[b];
            // The floor keeps the logarithm finite when a filter's sum is 0.
            mel[static_cast<size_t>(m) * frames + t] =
                std::log10(std::max(static_cast<float>(sum), 1e-10f));
        }
    }
    const float top = *std::max_element(mel.begin(), mel.end());
    // With top = 0, a silent -10 is raised to -8 and becomes -1, while the maximum becomes 1.
    for (float& value : mel)
        value = (std::max(value, top - 8.0f) + 4.0f) / 4.0f;
    return mel;
}
