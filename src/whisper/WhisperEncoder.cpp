#include "whisper/WhisperEncoder.h"

#include "whisper/WhisperModel.h"
#include "whisper/WhisperOps.h"

#include <algorithm>

namespace {

// Each of the n rows of y [n × size] set to `bias`.
void withBias(float* y, const float* bias, int n, int size) {
    for (int i = 0; i < n; ++i)
        std::copy_n(bias, size, y + static_cast<size_t>(i) * size);
}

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

// The attention's products convert their weights into the buffer of the MLP's first matrix,
// which is free while they run.
void WhisperEncoder::multiply(const WhisperMatrix& weights, const float* x, int n, float* y,
                              const float* bias) {
    weights.multiplyConverted(weights.values(m_mlpIn, m_pool), x, n, y, m_pool, bias);
}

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
    multiply(m_model.conv1, patches(timeMajor.data(), frames, mels, 1, frames).data(), frames,
             first.data(), m_model.conv1Bias.data());
    WhisperOps::gelu(m_pool, first.data(), first.size());

    // The first convolution's output is not needed once its patches are made.
    const std::vector<float> secondPatches = patches(first.data(), frames, state, 2, context);
    std::vector<float>().swap(first);
    std::vector<float> x(static_cast<size_t>(context) * state);
    multiply(m_model.conv2, secondPatches.data(), context, x.data(), m_model.conv2Bias.data());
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
    std::vector<float> hidden(x.size());
    const int headSize = state / h.audioHeads;
    for (const WhisperLayerWeights& layer : m_model.encoderLayers) {
        WhisperOps::layerNorm(m_pool, x.data(), context, state, layer.attentionNorm, normed.data());
        const WhisperAttentionWeights& a = layer.attention;
        multiply(a.query, normed.data(), context, q.data(), a.queryBias.data());
        multiply(a.key, normed.data(), context, k.data(), nullptr);
        multiply(a.value, normed.data(), context, v.data(), a.valueBias.data());
        // Each query block and head is replaced by its result after it has been read.
        WhisperOps::attention(m_pool,
                              {q.data(), state, k.data(), state, v.data(), state, context, context,
                               h.audioHeads, headSize, false, 0},
                              q.data(), state, m_scores);
        multiply(a.out, q.data(), context, normed.data(), a.outBias.data());
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += normed[i];

        WhisperOps::layerNorm(m_pool, x.data(), context, state, layer.mlpNorm, normed.data());
        // The MLP goes in blocks of `state` hidden units, so that its 4× wider hidden layer and
        // the parts of its matrices in f32 stay small; each part is converted once. The output
        // gathers in q.
        for (int first = 0; first < 4 * state; first += state) {
            const float* in = layer.mlpIn.values({first, state, 0, state}, m_mlpIn, m_pool);
            withBias(hidden.data(), layer.mlpInBias.data() + first, context, state);
            WhisperMatrix::product(in, state, state, normed.data(), state, context, hidden.data(),
                                   state, 1.0f, m_pool);
            WhisperOps::gelu(m_pool, hidden.data(), hidden.size());
            const float* out = layer.mlpOut.values({0, state, first, state}, m_mlpOut, m_pool);
            if (first == 0)
                withBias(q.data(), layer.mlpOutBias.data(), context, state);
            WhisperMatrix::product(out, state, state, hidden.data(), state, context, q.data(),
                                   state, 1.0f, m_pool);
        }
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += q[i];
    }
    WhisperOps::layerNorm(m_pool, x.data(), context, state, m_model.encoderNorm, normed.data());
    return normed;
}
