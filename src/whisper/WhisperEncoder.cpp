#include "whisper/WhisperEncoder.h"

#include "whisper/WhisperGemm.h"
#include "whisper/WhisperKernels.h"
#include "whisper/WhisperModel.h"
#include "whisper/WhisperOps.h"
#include "whisper/WhisperQuantizedKernels.h"
#include "whisper/WhisperThreadPool.h"

#include <algorithm>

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
    // The panels are read a product later, by all threads: written past the caches.
    float* const target = weights.matrix->packTarget(weights.part, m_packed[index % 2]);
    return {WhisperMatrix::packPieces(weights.part), [&weights, target](size_t piece) {
                weights.matrix->packPiece(weights.part, target, piece,
                                          WhisperGemm::PanelStores::streamed);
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

// The two convolutions with their GELUs and the positions added, into x [audioContext ×
// audioState]. A kernel-3 convolution with padding 1 is a product whose row t is input frames
// stride·t − 1 … stride·t + 1 side by side; time-major, after a zero frame, those lie side by side
// already, so the products read their rows in place, stride frames apart, and no rows of patches
// are made. The first convolution's output goes to `scratch` (2 · audioContext + 1 rows); the
// first weights of the layers are packed beside its product.
void WhisperEncoder::convolve(const std::vector<float>& mel, float* x, float* scratch) {
    const WhisperHyperParameters& h = m_model.hparams;
    const int state = h.audioState;
    const int context = h.audioContext;
    const int frames = 2 * context;
    const int mels = h.melCount;

    // The frames between a zero frame before and one after them, a few frames a piece.
    WhisperGemm::Floats timeMajor(static_cast<size_t>(frames + 2) * mels);
    m_pool.parallelFor(static_cast<size_t>(frames), 64, [&](size_t begin, size_t end) {
        for (size_t m = 0; m < static_cast<size_t>(mels); ++m)
            for (size_t t = begin; t < end; ++t)
                timeMajor[(t + 1) * mels + m] = mel[m * frames + t];
    });

    float* const first = scratch;
    std::fill_n(first, state, 0.0f);
    WhisperGemm::multiply(m_model.conv1.data(), state, 3 * mels, timeMajor.data(),
                          static_cast<size_t>(mels), frames, first + state,
                          static_cast<size_t>(state), false, m_model.conv1Bias.data(), m_pool,
                          m_order.empty() ? WhisperGemm::Alongside{} : packing(0));
    WhisperOps::gelu(m_pool, first + state, static_cast<size_t>(frames) * state);

    WhisperGemm::multiply(m_model.conv2.data(), state, 3 * state, first,
                          2 * static_cast<size_t>(state), context, x, static_cast<size_t>(state),
                          false, m_model.conv2Bias.data(), m_pool);
    const float* const positions = m_model.encoderPositions.data();
    m_pool.parallelFor(static_cast<size_t>(context), 1, [&](size_t begin, size_t end) {
        for (size_t t = begin; t < end; ++t) {
            float* const row = x + t * state;
            WhisperKernels::gelu(row, state);
            for (size_t i = 0; i < static_cast<size_t>(state); ++i)
                row[i] += positions[t * state + i];
        }
    });
}

std::vector<float> WhisperEncoder::encode(const std::vector<float>& mel) {
    const WhisperHyperParameters& h = m_model.hparams;
    const int state = h.audioState;
    const int context = h.audioContext;
    const size_t size = static_cast<size_t>(context) * state;
    // The window's activations, not filled beforehand: the pool's threads write each before it is
    // read. The first convolution's output (2 · audioContext + 1 rows) goes where q, k and v will
    // be, so a window maps no memory for it.
    const WhisperGemm::MappedBytes residual = WhisperGemm::mappedBytes(2 * size * sizeof(float));
    WhisperGemm::MappedBytes attentionInputs = WhisperGemm::mappedBytes(3 * size * sizeof(float));
    float* const x = reinterpret_cast<float*>(residual.get());
    float* const normed = x + size;
    float* const q = reinterpret_cast<float*>(attentionInputs.get());
    float* const k = q + size;
    float* const v = k + size;
    const int headSize = state / h.audioHeads;
    const WhisperOps::AttentionInput attention{
        q, state, k, state, v, state, context, context, h.audioHeads, headSize, false, 0};
    // The MLP's hidden units; free during the attention, whose scratch space it is. Made as large
    // as the attention needs, if that is more, so that the attention does not grow it, a copy and
    // a fresh mapping each window (tiny's and base's attention needs up to twice the units).
    WhisperGemm::Floats hidden(
        std::max(size, WhisperOps::attentionScratch(attention, m_pool.threads())));
    // The first weights are packed beside the first convolution; each product packs the next.
    m_next = 0;
    convolve(mel, x, q);
    for (const WhisperLayerWeights& layer : m_model.encoderLayers) {
        WhisperOps::layerNorm(m_pool, x, context, state, layer.attentionNorm, normed);
        forget(normed);
        const WhisperAttentionWeights& a = layer.attention;
        multiplyNext(normed, q, a.queryBias.data());
        multiplyNext(normed, k, nullptr);
        multiplyNext(normed, v, a.valueBias.data());
        // Each query block and head is replaced by its result after it has been read.
        WhisperOps::attention(m_pool, attention, q, state, hidden);
        forget(q);
        // The residual connections add straight onto x.
        multiplyNext(q, x, a.outBias.data(), true);

        WhisperOps::layerNorm(m_pool, x, context, state, layer.mlpNorm, normed);
        forget(normed);
        // The MLP goes in blocks of `state` hidden units, so that its 4× wider hidden layer stays
        // small.
        for (int first = 0; first < 4 * state; first += state) {
            multiplyNext(normed, hidden.data(), layer.mlpInBias.data() + first);
            WhisperOps::gelu(m_pool, hidden.data(), size);
            forget(hidden.data());
            multiplyNext(hidden.data(), x, first == 0 ? layer.mlpOutBias.data() : nullptr, true);
        }
    }
    // Made when the layers' buffers are gone, so that it adds nothing to the peak of memory. The
    // integer panels and x's integers go too: they would stay resident while the decoder's
    // buffers for the window are made, the peak of a transcription.
    attentionInputs.reset();
    WhisperGemm::Floats().swap(hidden);
    for (WhisperGemm::Bytes& buffer : m_integerPacked)
        WhisperGemm::Bytes().swap(buffer);
    for (IntegerCopy& copy : m_copies)
        copy = IntegerCopy();
    std::vector<float> output(size);
    WhisperOps::layerNorm(m_pool, x, context, state, m_model.encoderNorm, output.data());
    return output;
}
