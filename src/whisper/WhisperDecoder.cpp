/*
 * Turns token ids into hidden states and those into vocabulary scores, one call per batch of new
 * tokens. setAudio() must come first: it sizes the self-attention cache and projects the encoder
 * output into each layer's audio keys and values. Each forward() then appends its tokens' keys and
 * values to the cache at m_position and attends over everything up to there, so earlier tokens are
 * never run again. logits() takes one row of what forward() gave. The scratch buffers and
 * m_position are shared between calls, so one decoder serves one sequence at a time.
 */
#include "whisper/WhisperDecoder.h"

#include "whisper/WhisperModel.h"
#include "whisper/WhisperOps.h"

// Model and pool are kept by reference and must outlive the decoder. The caches get one entry per
// layer here but no memory for their values until setAudio().
WhisperDecoder::WhisperDecoder(const WhisperModel& model, WhisperThreadPool& pool)
    : m_model(model)
    , m_pool(pool) {
    const auto layers = static_cast<size_t>(model.hparams.textLayers);
    m_selfKeys.resize(layers);
    m_selfValues.resize(layers);
    m_cross.resize(layers);
}

void WhisperDecoder::setAudio(const std::vector<float>& encoderOutput) {
    const int state = m_model.hparams.textState;
    const int frames = static_cast<int>(encoderOutput.size() / static_cast<size_t>(state));
    // Room for the whole text context at once, so forward() writes rows in place and the cache
    // never grows between tokens.
    const size_t cacheSize = static_cast<size_t>(m_model.hparams.textContext) * state;
    for (size_t l = 0; l < m_selfKeys.size(); ++l) {
        m_selfKeys[l].resize(cacheSize);
        m_selfValues[l].resize(cacheSize);
    }
    // One pair of f32 buffers serves all layers in turn, as keep() stores the values in its own
    // f16 layout.
    std::vector<float> keys(encoderOutput.size());
    std::vector<float> values(encoderOutput.size());
    for (size_t l = 0; l < m_model.decoderLayers.size(); ++l) {
        const WhisperAttentionWeights& cross = m_model.decoderLayers[l].crossAttention;
        cross.key.multiply(encoderOutput.data(), frames, keys.data(), m_pool);
        cross.value.multiply(encoderOutput.data(), frames, values.data(), m_pool,
                             cross.valueBias.data());
        m_cross[l].keep(m_pool, keys.data(), values.data(), frames, m_model.hparams.textHeads,
                        state / m_model.hparams.textHeads);
    }
    // Cached rows of the previous window's text depend on its audio, so the new window starts at
    // position 0.
    reset();
}

void WhisperDecoder::releaseAudio() {
    for (WhisperAudioAttention& attention : m_cross)
        attention.release();
    for (size_t l = 0; l < m_selfKeys.size(); ++l) {
        // Swapping with an empty vector gives the memory back, where clear() would keep the
        // capacity.
        WhisperGemm::Floats().swap(m_selfKeys[l]);
        WhisperGemm::Floats().swap(m_selfValues[l]);
    }
}

void WhisperDecoder::reset() {
    // The old rows stay in memory but are out of reach: attention reads only rows below the
    // visible count, and new tokens overwrite them from row 0. The audio's keys and values stay
    // usable.
    m_position = 0;
}

bool WhisperDecoder::forward(const int* tokens, int count, std::vector<float>& hidden) {
    const WhisperHyperParameters& h = m_model.hparams;
    const int state = h.textState;
    // All checks come before the first write, so a refused call leaves the cache and position as
    // they were. With a text context of 448 and position 446, two tokens fit and three are
    // refused.
    if (count < 1 || m_position + count > h.textContext || m_cross.front().frames() == 0)
        return false;
    for (int i = 0; i < count; ++i) {
        if (tokens[i] < 0 || tokens[i] >= h.vocabularySize)
            return false;
    }
    const size_t size = static_cast<size_t>(count) * state;
    std::vector<float> x(size);
    for (int i = 0; i < count; ++i) {
        float* row = x.data() + static_cast<size_t>(i) * state;
        m_model.tokenEmbedding.row(tokens[i], row);
        const float* positionRow =
            m_model.decoderPositions.data() + static_cast<size_t>(m_position + i) * state;
        for (int c = 0; c < state; ++c)
            row[c] += positionRow[c];
    }
    std::vector<float> normed(size);
    std::vector<float> q(size);
    std::vector<float> attended(size);
    std::vector<float> mlp(size * 4);
    const int headSize = state / h.textHeads;
    // At position 4 with 3 new tokens, 7 rows are visible: rows 0 to 3 from earlier calls and rows
    // 4 to 6 written below.
    const int visible = m_position + count;
    for (size_t l = 0; l < m_model.decoderLayers.size(); ++l) {
        const WhisperLayerWeights& layer = m_model.decoderLayers[l];
        float* keys = m_selfKeys[l].data();
        float* values = m_selfValues[l].data();
        const size_t offset = static_cast<size_t>(m_position) * state;

        WhisperOps::layerNorm(m_pool, x.data(), count, state, layer.attentionNorm, normed.data());
        const WhisperAttentionWeights& a = layer.attention;
        // The new keys and values go straight into the cache behind the earlier ones, and must be
        // there before the attention, since each token also attends to itself. The key projection
        // has no bias.
        WhisperMatrix::multiplyAll({{a.query, q.data(), a.queryBias.data(), state},
                                    {a.key, keys + offset, nullptr, state},
                                    {a.value, values + offset, a.valueBias.data(), state}},
                                   normed.data(), count, m_pool);
        // The queries are only the new rows, while keys and values start at row 0. The causal flag
        // and m_position place query i at m_position + i, so tokens fed together do not see later
        // ones.
        WhisperOps::attention(m_pool,
                              {q.data(), state, keys, state, values, state, count, visible,
                               h.textHeads, headSize, true, m_position},
                              attended.data(), state, m_scores);
        // `normed` can take the output, as its normalised input was used up by the three
        // projections.
        a.out.multiply(attended.data(), count, normed.data(), m_pool, a.outBias.data());
        for (size_t i = 0; i < size; ++i)
            x[i] += normed[i];

        WhisperOps::layerNorm(m_pool, x.data(), count, state, layer.crossAttentionNorm,
                              normed.data());
        const WhisperAttentionWeights& c = layer.crossAttention;
        c.query.multiply(normed.data(), count, q.data(), m_pool, c.queryBias.data());
        // Only the queries depend on the text here. Every token may attend to all audio frames, so
        // no position is passed.
        m_cross[l].attend(m_pool, q.data(), state, count, attended.data(), state, m_crossScratch);
        c.out.multiply(attended.data(), count, normed.data(), m_pool, c.outBias.data());
        for (size_t i = 0; i < size; ++i)
            x[i] += normed[i];

        WhisperOps::layerNorm(m_pool, x.data(), count, state, layer.mlpNorm, normed.data());
        // GELU in the product's own pieces, on values still in the cache, rather than on the
        // caller alone after the round.
        WhisperMatrix::multiplyAll({{layer.mlpIn, mlp.data(), layer.mlpInBias.data(), 0, true}},
                                   normed.data(), count, m_pool);
        layer.mlpOut.multiply(mlp.data(), count, normed.data(), m_pool, layer.mlpOutBias.data());
        for (size_t i = 0; i < size; ++i)
            x[i] += normed[i];
    }
    hidden.resize(size);
    WhisperOps::layerNorm(m_pool, x.data(), count, state, m_model.decoderNorm, hidden.data());
    // Moved on only after the last layer, because every layer places its new rows by the same old
    // m_position.
    m_position += count;
    return true;
}

size_t WhisperDecoder::stepBytes() const {
    const auto vectorBytes = [](const std::vector<float>& values) {
        return values.size() * sizeof(float);
    };
    const auto normBytes = [&](const WhisperLayerNorm& norm) {
        return vectorBytes(norm.weight) + vectorBytes(norm.bias);
    };
    const auto attentionBytes = [&](const WhisperAttentionWeights& a, bool projectsKeysValues) {
        size_t bytes =
            a.query.bytes() + vectorBytes(a.queryBias) + a.out.bytes() + vectorBytes(a.outBias);
        // Cross-attention skips these: its key and value weights are used in setAudio(), not at
        // each token.
        if (projectsKeysValues)
            bytes += a.key.bytes() + a.value.bytes() + vectorBytes(a.valueBias);
        return bytes;
    };
    // Counts the row the next token itself adds: at position 9, ten rows each of keys and values
    // are read per layer.
    const auto visible = static_cast<size_t>(m_position + 1);
    size_t bytes = m_model.tokenEmbedding.bytes() + normBytes(m_model.decoderNorm);
    for (size_t l = 0; l < m_model.decoderLayers.size(); ++l) {
        const WhisperLayerWeights& layer = m_model.decoderLayers[l];
        bytes += normBytes(layer.attentionNorm) + attentionBytes(layer.attention, true) +
                 normBytes(layer.crossAttentionNorm) + attentionBytes(layer.crossAttention, false) +
                 normBytes(layer.mlpNorm) + layer.mlpIn.bytes() + vectorBytes(layer.mlpInBias) +
                 layer.mlpOut.bytes() + vectorBytes(layer.mlpOutBias);
        bytes += m_cross[l].bytes();
        bytes += 2 * visible * static_cast<size_t>(m_model.hparams.textState) * sizeof(float);
    }
    return bytes;
}

void WhisperDecoder::logits(const float* hidden, std::vector<float>& out) const {
    out.resize(static_cast<size_t>(m_model.hparams.vocabularySize));
    // The embedding matrix doubles as the output layer, so each score is the hidden state's dot
    // product with one token's embedding. The scores are raw, with no softmax applied.
    m_model.tokenEmbedding.multiply(hidden, 1, out.data(), m_pool);
}
