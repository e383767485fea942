#include "whisper/WhisperEncoder.h"

#include "whisper/WhisperGemm.h"
#include "whisper/WhisperModel.h"
#include "whisper/WhisperOps.h"
#include "whisper/WhisperQuantizedKernels.h"
#include "whisper/WhisperThreadPool.h"

#include <algorithm>

namespace {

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
    , m_pool(pool) {
    const int state = model.hparams.audioState;
    for (const WhisperLayerWeights& layer : model.encoderLayers) {
        const WhisperAttentionWeights& a = layer.attention;
        for (const WhisperMatrix* matrix : {&a.query, &a.key, &a.value, &a.out})
            m_order.push_back({matrix, matrix->whole()});
        for (int first = 0; first < 4 * state; first += state) {
            m_order.push_back({&layer.mlpIn, {first, state, 0, state}});
            m_order.push_back({&layer.mlpOut, {0, state, first, state}});
        }
    }
}

WhisperGemm::Alongside WhisperEncoder::packing(size_t index) {
    const Weights& weights = m_order[index];
    if (weights.matrix->multipliesIntegers()) {
        std::byte* const target =
            weights.matrix->integerPackTarget(weights.part, m_integerPacked[index % 2]);
        return {WhisperMatrix::packPieces(weights.part), [&weights, target](size_t piece) {
                    weights.matrix->packIntegerPiece(weights.part, target, piece);
                }};
    }
    float* const target = weights.matrix->packTarget(weights.part, m_packed[index % 2]);
    return {WhisperMatrix::packPieces(weights.part), [&weights, target](size_t piece) {
                weights.matrix->packPiece(weights.part, target, piece);
            }};
}

void WhisperEncoder::forget(const float* x) {
    for (IntegerCopy& copy : m_copies) {
        if (copy.source == x)
            copy.source = nullptr;
    }
}

const WhisperEncoder::IntegerCopy& WhisperEncoder::quantized(const float* x) {
    for (size_t c = 0; c < 2; ++c) {
        if (m_copies[c].source == x) {
            m_lastCopy = c;
            return m_copies[c];
        }
    }
    // The copy not used last: in the MLP, `normed`'s stays while `hidden`'s is made anew.
    const size_t index = 1 - m_lastCopy;
    IntegerCopy& copy = m_copies[index];
    const int state = m_model.hparams.audioState;
    const int context = m_model.hparams.audioContext;
    copy.integers.resize(static_cast<size_t>(context) * state);
    copy.scales.resize(static_cast<size_t>(context) * state / WhisperGemm::IntegerBlock);
    copy.source = x;
    m_lastCopy = index;
    m_pool.parallelFor(static_cast<size_t>(context), 1, [&](size_t begin, size_t end) {
        WhisperQuantizedKernels::quantizeRows(x, static_cast<size_t>(state),
                                              static_cast<int>(begin), static_cast<int>(end), state,
                                              copy.integers.data(), copy.scales.data());
    });
    return copy;
}

void WhisperEncoder::multiplyNext(const float* x, float* y, const float* bias, bool accumulate) {
    const Weights& weights = m_order[m_next];
    const size_t index = m_next;
    ++m_next;
    const WhisperGemm::Alongside alongside =
        m_next < m_order.size() ? packing(m_next) : WhisperGemm::Alongside{};
    const int rows = weights.part.rows;
    const int cols = weights.part.columns;
    const int context = m_model.hparams.audioContext;
    forget(y);
    if (weights.matrix->multipliesIntegers()) {
        const IntegerCopy& copy = quantized(x);
        WhisperGemm::multiplyIntegers(m_integerPacked[index % 2].data(), rows, cols,
                                      {copy.integers.data(), copy.scales.data()}, context, y,
                                      static_cast<size_t>(rows), accumulate, bias, m_pool,
                                      alongside);
        return;
    }
    WhisperGemm::multiply(m_packed[index % 2].data(), rows, cols, x, static_cast<size_t>(cols),
                          context, y, static_cast<size_t>(rows), accumulate, bias, m_pool,
                          alongside);
}

// The two convolutions with their GELUs: [audioContext × audioState].
WhisperGemm::Floats WhisperEncoder::convolve(const std::vector<float>& mel) {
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
    WhisperGemm::multiply(m_model.conv1.data(), state, 3 * mels,
                          patches(timeMajor.data(), frames, mels, 1, frames).data(),
                          3 * static_cast<size_t>(mels), frames, first.data(),
                          static_cast<size_t>(state), false, m_model.conv1Bias.data(), m_pool);
    WhisperOps::gelu(m_pool, first.data(), first.size());

    // The first convolution's output is not needed once its patches are made.
    const std::vector<float> secondPatches = patches(first.data(), frames, state, 2, context);
    std::vector<float>().swap(first);
    WhisperGemm::Floats x(static_cast<size_t>(context) * state);
    WhisperGemm::multiply(m_model.conv2.data(), state, 3 * state, secondPatches.data(),
                          3 * static_cast<size_t>(state), context, x.data(),
                          static_cast<size_t>(state), false, m_model.conv2Bias.data(), m_pool);
    WhisperOps::gelu(m_pool, x.data(), x.size());
    return x;
}

std::vector<float> WhisperEncoder::encode(const std::vector<float>& mel) {
    const WhisperHyperParameters& h = m_model.hparams;
    const int state = h.audioState;
    const int context = h.audioContext;
    WhisperGemm::Floats x = convolve(mel);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += m_model.encoderPositions[i];

    WhisperGemm::Floats normed(x.size());
    WhisperGemm::Floats q(x.size());
    WhisperGemm::Floats k(x.size());
    WhisperGemm::Floats v(x.size());
    // The MLP's hidden units; free during the attention, whose scratch space it is.
    WhisperGemm::Floats hidden(x.size());
    const int headSize = state / h.audioHeads;
    const WhisperOps::AttentionInput attention{q.data(),     state,    k.data(), state,
                                               v.data(),     state,    context,  context,
                                               h.audioHeads, headSize, false,    0};
    // The first weights in a round of their own; each product packs the next.
    m_next = 0;
    if (!m_order.empty()) {
        const WhisperGemm::Alongside first = packing(0);
        m_pool.parallelForEach(first.pieces, [&](size_t begin, size_t end) {
            for (size_t piece = begin; piece < end; ++piece)
                first.run(piece);
        });
    }
    for (const WhisperLayerWeights& layer : m_model.encoderLayers) {
        WhisperOps::layerNorm(m_pool, x.data(), context, state, layer.attentionNorm, normed.data());
        forget(normed.data());
        const WhisperAttentionWeights& a = layer.attention;
        multiplyNext(normed.data(), q.data(), a.queryBias.data());
        multiplyNext(normed.data(), k.data(), nullptr);
        multiplyNext(normed.data(), v.data(), a.valueBias.data());
        // Each query block and head is replaced by its result after it has been read.
        WhisperOps::attention(m_pool, attention, q.data(), state, hidden);
        forget(q.data());
        // The residual connections add straight onto x.
        multiplyNext(q.data(), x.data(), a.outBias.data(), true);

        WhisperOps::layerNorm(m_pool, x.data(), context, state, layer.mlpNorm, normed.data());
        forget(normed.data());
        // The MLP goes in blocks of `state` hidden units, so that its 4× wider hidden layer stays
        // small.
        for (int first = 0; first < 4 * state; first += state) {
            multiplyNext(normed.data(), hidden.data(), layer.mlpInBias.data() + first);
            WhisperOps::gelu(m_pool, hidden.data(), x.size());
            forget(hidden.data());
            multiplyNext(hidden.data(), x.data(), first == 0 ? layer.mlpOutBias.data() : nullptr,
                         true);
        }
    }
    // Made when the layers' buffers are gone, so that it adds nothing to the peak of memory. The
    // integer panels and x's integers go too: they would stay resident while the decoder's
    // buffers for the window are made, the peak of a transcription.
    for (WhisperGemm::Floats* buffer : {&q, &k, &v, &hidden})
        WhisperGemm::Floats().swap(*buffer);
    for (WhisperGemm::Bytes& buffer : m_integerPacked)
        WhisperGemm::Bytes().swap(buffer);
    for (IntegerCopy& copy : m_copies)
        copy = IntegerCopy();
    std::vector<float> output(x.size());
    WhisperOps::layerNorm(m_pool, x.data(), context, state, m_model.encoderNorm, output.data());
    return output;
}
