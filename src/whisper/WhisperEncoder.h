#pragma once

#include "whisper/WhisperGemm.h"

#include <vector>

class WhisperMatrix;
class WhisperThreadPool;
struct WhisperModel;

// The audio encoder: two convolutions with GELU (the second with stride 2), sinusoidal
// positions from the model, pre-norm self-attention blocks and a final layer norm.
class WhisperEncoder {
public:
    WhisperEncoder(const WhisperModel& model, WhisperThreadPool& pool);

    // Takes a mel spectrogram [melCount × 2·audioContext] and gives the encoder output
    // [audioContext × audioState].
    [[nodiscard]] std::vector<float> encode(const std::vector<float>& mel);

private:
    WhisperGemm::Floats convolve(const std::vector<float>& mel);
    void multiply(const WhisperMatrix& weights, const float* x, int n, float* y, const float* bias,
                  bool accumulate = false);

    const WhisperModel& m_model;
    WhisperThreadPool& m_pool;
    // Slices of the MLP matrices of the layer at hand as f32 (when stored as f16 or quantised),
    // kept between windows; the first also holds the attention's matrices while they are used.
    WhisperGemm::Floats m_mlpIn;
    WhisperGemm::Floats m_mlpOut;
};
