#pragma once

#include "whisper/GgmlModelFile.h"
#include "whisper/WhisperGemm.h"
#include "whisper/WhisperMatrix.h"

#include <QString>

#include <memory>
#include <vector>

struct WhisperLayerNorm {
    std::vector<float> weight;
    std::vector<float> bias;
};

// Query, key, value and output projections of one attention block; keys have no bias.
struct WhisperAttentionWeights {
    WhisperMatrix query;
    std::vector<float> queryBias;
    WhisperMatrix key;
    WhisperMatrix value;
    std::vector<float> valueBias;
    WhisperMatrix out;
    std::vector<float> outBias;
};

struct WhisperLayerWeights {
    WhisperLayerNorm attentionNorm;
    WhisperAttentionWeights attention;
    WhisperLayerNorm crossAttentionNorm;    // decoder only
    WhisperAttentionWeights crossAttention; // decoder only
    WhisperLayerNorm mlpNorm;
    WhisperMatrix mlpIn;
    std::vector<float> mlpInBias;
    WhisperMatrix mlpOut;
    std::vector<float> mlpOutBias;
};

// The weights of a Whisper model in f32, taken from a ggml file by their standard names, with
// every shape checked against the hyperparameters. f16 and quantised matrices stay in the
// memory-mapped file, which the model keeps open; vectors, f32 matrices and the convolution
// kernels are converted to f32 once here, the kernels packed. The decoder's q5_0 matrices, read
// once per token, are laid out anew for its products in memory of the model's own, and their pages
// in the mapping given back.
struct WhisperModel {
    std::shared_ptr<const GgmlModelFile> file;
    WhisperHyperParameters hparams;

    // Convolution kernels as the weights of linear layers [audioState × (3 · inputs)], columns
    // ordered by kernel tap, then input channel, so that a row of consecutive input frames is one
    // patch; packed once for WhisperGemm::multiply(). The inputs are melCount for conv1 and
    // audioState for conv2.
    WhisperGemm::Floats conv1;
    std::vector<float> conv1Bias;
    WhisperGemm::Floats conv2;
    std::vector<float> conv2Bias;
    std::vector<float> encoderPositions; // [audioContext × audioState]
    std::vector<WhisperLayerWeights> encoderLayers;
    WhisperLayerNorm encoderNorm;

    WhisperMatrix tokenEmbedding;        // [vocabularySize × textState]
    std::vector<float> decoderPositions; // [textContext × textState]
    std::vector<WhisperLayerWeights> decoderLayers;
    WhisperLayerNorm decoderNorm;

    // Memory of the decoder's matrices that are laid out anew for its products with one token
    // (WhisperMatrix::arrange); those matrices read their rows there.
    WhisperGemm::MappedBytes arranged;

    struct Loaded {
        std::unique_ptr<WhisperModel> model;
        QString error;
    };
    static Loaded load(std::shared_ptr<const GgmlModelFile> file);
};
