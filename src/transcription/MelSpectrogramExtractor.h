#pragma once

#include "transcription/PreprocessorConfig.h"

#include <QList>

#include <cstdint>

struct AVTXContext;

// The prepared state of the Indic engine's log-mel front end, built once from its settings: a
// real FFT of the configured length (FFmpeg's tx, as the Whisper features use), the analysis
// window, and the mel filter bank flattened row after row.
class MelSpectrogramExtractor {
public:
    explicit MelSpectrogramExtractor(PreprocessorConfig config);
    ~MelSpectrogramExtractor();
    MelSpectrogramExtractor(const MelSpectrogramExtractor&) = delete;
    MelSpectrogramExtractor& operator=(const MelSpectrogramExtractor&) = delete;

    [[nodiscard]] const PreprocessorConfig& config() const { return m_config; }

private:
    PreprocessorConfig m_config;
    // None when the FFT length is not a power of two from 2 to 2^16.
    AVTXContext* m_fftSetup = nullptr;
    std::uint64_t m_log2N = 0;
    QList<float> m_window;
    QList<float> m_melFilterbank;      // the rows one after the other
    float m_normalizationScale = 1.0f; // the FFT output's scale: 1 / nFft
};
