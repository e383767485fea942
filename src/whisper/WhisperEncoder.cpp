#include "whisper/WhisperEncoder.h"

#include "whisper/WhisperModel.h"
#include "whisper/WhisperOps.h"

#include <algorithm>

namespace {

constexpr int MlpRows = 300;

// Rows of three neighbouring input frames (zero beyond both ends) for a kernel-3 convolution
// with padding 1: patch t holds frames stride·t − 1 .. stride·t + 1.
std::vector<float> patches(const float* input, int frames, int channels, int stride, int outputs) {
    std::vector<float> result(static_cast<size_t>(outputs) * 3 * channels, 0.0f);
    for (int t = 0; t < outputs; ++t) {
        for (int k = 0; k < 3; ++k) {
            const int frame = stride * t - 1 + k;
            if (frame < 0 || frame >= frames)
                continue;
            std::copy_n(input + static_cast<size_t>(frame) * channels, channels,
                        result.data() + (static_cast<size_t>(t) * 3 + k) * channels);
        }
    }
    return result;
}

} // namespace

WhisperEncoder::WhisperEncoder(const WhisperModel& model, WhisperThreadPool& pool)
    : m_model(model)
    , m_pool(pool) {}

// The two convolutions with their GELUs: [audioContext × audioState].
std::vector<float> WhisperEncoder::convolve(const std::vector<float>& mel) {
    const WhisperHyperParameters& h = m_model.hparams;
    const int state = h.audioState;
    const int context = h.audioContext;
    const int frames = 2 * context;
    const int mels = h.melCount;

    std::vector<float> timeMajor(static_cast<size_t>(frames) * mels);
    for (int m = 0; m < mels; ++m)
        for (int t = 0; t < frames; ++t)
            timeMajor[static_cast<size_t>(t) * mels + m] = mel[static_cast<size_t>(m) * frames + t];

    std::vector<float> first(static_cast<size_t>(frames) * state);
    m_model.conv1.multiply(patches(timeMajor.data(), frames, mels, 1, frames).data(), frames,
                           first.data(), m_pool, m_model.conv1Bias.data());
    WhisperOps::gelu(m_pool, first.data(), first.size());

    std::vector<float> x(static_cast<size_t>(context) * state);
    m_model.conv2.multiply(patches(first.data(), frames, state, 2, context).data(), context,
                           x.data(), m_pool, m_model.conv2Bias.data());
    WhisperOps::gelu(m_pool, x.data(), x.size());
    return x;
}

std::vector<float> WhisperEncoder::encode(const std::vector<float>& mel) {
    const WhisperHyperParameters& h = m_model.hparams;
    const int state = h.audioState;
    const int context = h.audioContext;
    std::vector<float> x = convolve(mel);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += m_model.encoderPositions[i];

    std::vector<float> normed(x.size());
    std::vector<float> q(x.size());
    std::vector<float> k(x.size());
    std::vector<float> v(x.size());
    const int mlpRows = std::min(context, MlpRows);
    std::vector<float> hidden(static_cast<size_t>(mlpRows) * 4 * state);
    const int headSize = state / h.audioHeads;
    for (const WhisperLayerWeights& layer : m_model.encoderLayers) {
        WhisperOps::layerNorm(m_pool, x.data(), context, state, layer.attentionNorm, normed.data());
        const WhisperAttentionWeights& a = layer.attention;
        a.query.multiply(normed.data(), context, q.data(), m_pool, a.queryBias.data());
        a.key.multiply(normed.data(), context, k.data(), m_pool);
        a.value.multiply(normed.data(), context, v.data(), m_pool, a.valueBias.data());
        // Each query block and head is replaced by its result after it has been read.
        WhisperOps::attention(m_pool,
                              {q.data(), state, k.data(), state, v.data(), state, context, context,
                               h.audioHeads, headSize, false, 0},
                              q.data(), state, m_scores);
        a.out.multiply(q.data(), context, normed.data(), m_pool, a.outBias.data());
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += normed[i];

        WhisperOps::layerNorm(m_pool, x.data(), context, state, layer.mlpNorm, normed.data());
        // The MLP goes in row blocks, so its 4× wider hidden layer stays small; its matrices are
        // converted once for all blocks.
        const float* mlpIn = layer.mlpIn.values(m_mlpIn, m_pool);
        const float* mlpOut = layer.mlpOut.values(m_mlpOut, m_pool);
        for (int first = 0; first < context; first += mlpRows) {
            const int rows = std::min(mlpRows, context - first);
            float* block = normed.data() + static_cast<size_t>(first) * state;
            layer.mlpIn.multiplyConverted(mlpIn, block, rows, hidden.data(), m_pool,
                                          layer.mlpInBias.data());
            WhisperOps::gelu(m_pool, hidden.data(), static_cast<size_t>(rows) * 4 * state);
            layer.mlpOut.multiplyConverted(mlpOut, hidden.data(), rows, block, m_pool,
                                           layer.mlpOutBias.data());
        }
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += normed[i];
    }
    WhisperOps::layerNorm(m_pool, x.data(), context, state, m_model.encoderNorm, normed.data());
    return normed;
}
