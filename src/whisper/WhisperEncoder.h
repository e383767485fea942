#pragma once

#include "whisper/WhisperGemm.h"
#include "whisper/WhisperMatrix.h"

#include <vector>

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
    // A weight matrix (or part of one) of the layers' products.
    struct Weights {
        const WhisperMatrix* matrix;
        WhisperMatrix::Part part;
    };

    // The convolutions of the mel spectrogram into x, with the positions added; `scratch` holds
    // (2 · audioContext + 1) · audioState values.
    void convolve(const std::vector<float>& mel, float* x, float* scratch);
    // y[audioContext × part rows] = x · Wᵀ, plus `bias` when given, plus y's own values when
    // `accumulate`, with the next weights of m_order, packed during the product before. The
    // weights after them are packed in the same round, their pieces among the tiles.
    void multiplyNext(const float* x, float* y, const float* bias, bool accumulate = false);
    // The packing of the weights of m_order at `index` into their buffer, as pieces of a round:
    // f32 panels, or integer panels for a matrix that multipliesIntegers().
    WhisperGemm::Alongside packing(size_t index);
    // x [audioContext × audioState] as integers for the integer products, and the buffer they
    // were made from.
    struct IntegerCopy {
        const float* source = nullptr;
        WhisperGemm::Integers integers;
        WhisperGemm::Floats scales;
    };
    // x's copy, made in a round of its own unless x has one.
    const IntegerCopy& quantized(const float* x);
    // Forgets x's copy; called whenever x is written anew.
    void forget(const float* x);

    const WhisperModel& m_model;
    WhisperThreadPool& m_pool;
    // The layers' weights in the order encode() multiplies with them; the MLP's matrices in blocks
    // of audioState hidden units, so that their parts in f32 stay small.
    std::vector<Weights> m_order;
    size_t m_next = 0;
    // The weights of m_order as f32 panels (when stored as f16 or quantised), the buffers taking
    // turns: one is multiplied with while the next weights are packed into the other. Kept
    // between windows.
    WhisperGemm::Floats m_packed[2];
    // The same for weights packed as integers, given back at the end of each window.
    WhisperGemm::Bytes m_integerPacked[2];
    // Two copies, so that the MLP's products, which take `normed` and `hidden` by turns, quantise
    // `normed` once a layer. Given back at the end of each window.
    IntegerCopy m_copies[2];
    size_t m_lastCopy = 0;
};
