#pragma once

#include "transcription/PreprocessorConfig.h"

#include <QList>

#include <cstdint>

struct AVTXContext;

// Sets up the log-mel front end of the Indic speech model from its preprocessor settings: an
// FFmpeg real-FFT plan for frames of `nFft` samples, the analysis window, and the mel filter
// weights in one contiguous table. This build runs no Indic model (IndicConformerService always
// fails), so nothing computes features from it: it owns the plan and releases it.
class MelFilterbankExtractor {
public:
    explicit MelFilterbankExtractor(PreprocessorConfig config);
    ~MelFilterbankExtractor();
    MelFilterbankExtractor(const MelFilterbankExtractor&) = delete;
    MelFilterbankExtractor& operator=(const MelFilterbankExtractor&) = delete;

    [[nodiscard]] const PreprocessorConfig& config() const { return m_config; }

private:
    PreprocessorConfig m_config;
    // Null when `nFft` is not a power of two from 2 to 2^16.
    AVTXContext* m_fftSetup = nullptr;
    std::uint64_t m_log2N = 0; // log2(nFft)
    QList<float> m_window;
    QList<float> m_melFilterbank;      // one row per mel bank, end to end
    float m_normalizationScale = 1.0f; // 1 / nFft, applied to the unscaled FFT output
};
