#pragma once

#include <vector>

struct WhisperModel;

// The audio encoder: two convolutions with GELU (the second with stride 2), sinusoidal
// positions from the model, pre-norm self-attention blocks and a final layer norm.
class WhisperEncoder {
public:
    explicit WhisperEncoder(const WhisperModel& model);

    // Takes a mel spectrogram [melCount × 2·audioContext] and gives the encoder output
    // [audioContext × audioState].
    [[nodiscard]] std::vector<float> encode(const std::vector<float>& mel);

private:
    const WhisperModel& m_model;
    std::vector<float> m_scores;
};
