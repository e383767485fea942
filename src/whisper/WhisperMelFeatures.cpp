/*
 * Turns audio samples into a normalised log-mel spectrogram. The constructor prepares the window,
 * the short transform and the twiddle factors; compute() then windows each frame, has
 * powerSpectrum() join five short transforms into one power spectrum, applies the filters and
 * takes the logarithm. Scaling comes last, as it depends on the maximum over all frames.
 */
#include "whisper/WhisperMelFeatures.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

WhisperMelFeatures::WhisperMelFeatures(std::vector<float> filters, int melCount)
    : m_filters(std::move(filters))
    , m_melCount(melCount)
    , m_window(FftSize) {
    // Dividing by FftSize, not FftSize - 1, makes the window periodic: 0 at sample 0, 1 at sample
    // 200, and the next 0 at sample 400, just outside.
    for (int i = 0; i < FftSize; ++i)
        m_window[i] =
            static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / FftSize));
    const float scale = 1.0f;
    av_tx_fn transform = nullptr;
    // AV_TX_UNALIGNED is needed because the buffers are plain vectors and arrays, without the
    // alignment that FFmpeg's transforms otherwise expect.
    if (av_tx_init(&m_fft, &transform, AV_TX_FLOAT_FFT, 0, SubLength, &scale, AV_TX_UNALIGNED) < 0)
        throw std::runtime_error("FFT set-up failed");
    m_transform = transform;
    // The twiddle factors follow the sign convention of the transform: its answer to a unit
    // impulse at sample 1 is the first root of unity.
    std::vector<AVComplexFloat> impulse(SubLength, AVComplexFloat{0.0f, 0.0f});
    std::vector<AVComplexFloat> response(SubLength);
    impulse[1].re = 1.0f;
    m_transform(m_fft, response.data(), impulse.data(), sizeof(AVComplexFloat));
    // A forward transform answers with exp(-2πi / 80) in bin 1, whose imaginary part is negative,
    // so the sign is -1.
    const double sign = response[1].im < 0.0f ? -1.0 : 1.0;
    m_twiddleRe.resize(static_cast<size_t>(Radix) * Bins);
    m_twiddleIm.resize(static_cast<size_t>(Radix) * Bins);
    for (int r = 0; r < Radix; ++r) {
        for (int k = 0; k < Bins; ++k) {
            // r · k steps of 1/400 turn: r = 2 and k = 100 give half a turn, a factor of -1.
            const double angle = sign * 2.0 * std::numbers::pi * r * k / FftSize;
            m_twiddleRe[static_cast<size_t>(r) * Bins + k] = static_cast<float>(std::cos(angle));
            m_twiddleIm[static_cast<size_t>(r) * Bins + k] = static_cast<float>(std::sin(angle));
        }
    }
}

// |DFT|² of one windowed 400-sample frame for bins 0..200: X[k] = Σ_r w^(r·k) F_r[k mod 80],
// where F_r is the 80-point FFT of the samples r, r + 5, r + 10, ...
void WhisperMelFeatures::powerSpectrum(const float* frame, float* power) const {
    std::array<std::array<AVComplexFloat, SubLength>, Radix> parts{};
    std::array<AVComplexFloat, SubLength> input{};
    for (int r = 0; r < Radix; ++r) {
        // For r = 1 this takes samples 1, 6, 11 and so on up to 396.
        for (int m = 0; m < SubLength; ++m)
            input[static_cast<size_t>(m)] = {frame[Radix * m + r], 0.0f};
        m_transform(m_fft, parts[static_cast<size_t>(r)].data(), input.data(),
                    sizeof(AVComplexFloat));
    }
    // The short transforms repeat every 80 bins: bin 130 reads entry 50 of each, and only the
    // twiddle factors tell it from bin 50. Bins above 200 would mirror these, as the samples are
    // real.
    for (int k = 0; k < Bins; ++k) {
        float re = 0.0f;
        float im = 0.0f;
        for (int r = 0; r < Radix; ++r) {
            const AVComplexFloat& f =
                parts[static_cast<size_t>(r)][static_cast<size_t>(k % SubLength)];
            const float wr = m_twiddleRe[static_cast<size_t>(r) * Bins + k];
            const float wi = m_twiddleIm[static_cast<size_t>(r) * Bins + k];
            re += f.re * wr - f.im * wi;
            im += f.re * wi + f.im * wr;
        }
        power[k] = re * re + im * im;
    }
}

WhisperMelFeatures::~WhisperMelFeatures() {
    av_tx_uninit(&m_fft);
}

std::vector<float> WhisperMelFeatures::compute(const float* samples, size_t count,
                                               int frames) const {
    const auto sample = [&](int64_t index) -> float {
        if (index < 0)
            index = -index; // reflection of the start
        // Also covers a mirrored index beyond the end of a very short clip.
        return static_cast<size_t>(index) < count ? samples[index] : 0.0f;
    };
    // Frames of silence alone have zero power: log10 of the floor 1e-10.
    std::vector<float> mel(static_cast<size_t>(m_melCount) * frames, -10.0f);
    std::vector<float> input(FftSize);
    std::vector<float> power(Bins);
    for (int t = 0; t < frames; ++t) {
        // Centres frame t on sample 160 · t: frame 0 starts at -200, and its first half mirrors
        // samples 200 down to 1.
        const int64_t start = static_cast<int64_t>(t) * HopLength - FftSize / 2;
        // Later frames start further on still, so the rest keep their -10.
        if (start >= static_cast<int64_t>(count))
            break;
        for (int i = 0; i < FftSize; ++i)
            input[i] = sample(start + i) * m_window[i];
        powerSpectrum(input.data(), power.data());
        for (int m = 0; m < m_melCount; ++m) {
            const float* filter = m_filters.data() + static_cast<size_t>(m) * Bins;
            double sum = 0.0;
            for (int b = 0; b < Bins; ++b)
                sum += static_cast<double>(filter[b]) * power[b];
            mel[static_cast<size_t>(m) * frames + t] =
                std::log10(std::max(static_cast<float>(sum), 1e-10f));
        }
    }
    const float top = *std::max_element(mel.begin(), mel.end());
    // With top = 1, values below -7 rise to -7, and the results lie between -0.75 and 1.25.
    for (float& value : mel)
        value = (std::max(value, top - 8.0f) + 4.0f) / 4.0f;
    return mel;
}
