#include "whisper/WhisperOps.h"

#include "whisper/WhisperGemm.h"
#include "whisper/WhisperKernels.h"
#include "whisper/WhisperModel.h"
#include "whisper/WhisperThreadPool.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace WhisperOps {

namespace {

constexpr size_t ElementGrain = 16384;
// Queries whose scores are made at once: two AVX-512 kernels' rows, 144 KB of scores over 1500
// keys.
constexpr int QueryGroup = 24;
constexpr int FewQueries = 8;

} // namespace

void layerNorm(WhisperThreadPool& pool, const float* x, int n, int size,
               const WhisperLayerNorm& norm, float* out) {
    pool.parallelFor(static_cast<size_t>(n), 64, [&](size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r)
            WhisperKernels::layerNorm(x + r * size, size, norm.weight.data(), norm.bias.data(),
                                      out + r * size);
    });
}

void gelu(WhisperThreadPool& pool, float* x, size_t count) {
    pool.parallelFor(count, ElementGrain, [&](size_t begin, size_t end) {
        WhisperKernels::gelu(x + begin, static_cast<int>(end - begin));
    });
}

namespace {

// `count` values rounded up to whole cache lines.
size_t lines(size_t count) {
    constexpr size_t LineValues = WhisperGemm::CacheLine / sizeof(float);
    return (count + LineValues - 1) / LineValues * LineValues;
}

// The keys and values of the head whose values start at `column`, packed as the products take
// them: the keys as packed weights of nk rows (B = Kᵀ), the values as packed weights of headSize
// rows (B = V), each panel's rows copied as they lie.
void packHead(const AttentionInput& in, int column, float* keys, float* values) {
    for (int first = 0; first < in.nk; first += WhisperGemm::PanelWidth)
        WhisperGemm::packPanel(in.k + static_cast<size_t>(first) * in.ldk + column,
                               static_cast<size_t>(in.ldk),
                               std::min(WhisperGemm::PanelWidth, in.nk - first), in.headSize,
                               keys + static_cast<size_t>(first) * in.headSize);
    for (int first = 0; first < in.headSize; first += WhisperGemm::PanelWidth) {
        const int width = std::min(WhisperGemm::PanelWidth, in.headSize - first);
        float* panel = values + static_cast<size_t>(first) * in.nk;
        for (int j = 0; j < in.nk; ++j) {
            const float* value = in.v + static_cast<size_t>(j) * in.ldv + column + first;
            float* row = panel + static_cast<size_t>(j) * WhisperGemm::PanelWidth;
            std::copy_n(value, width, row);
            std::fill(row + width, row + WhisperGemm::PanelWidth, 0.0f);
        }
    }
}

// A few queries (decoder steps): each head on its own thread, with dot products: a query's
// scores are a single row, too few for the matrix products' kernels.
void fewQueryAttention(WhisperThreadPool& pool, const AttentionInput& in, float* out, int ldo,
                       WhisperGemm::Floats& scores) {
    scores.resize(static_cast<size_t>(in.heads) * in.nk);
    const float scale = 1.0f / std::sqrt(static_cast<float>(in.headSize));
    pool.parallelForShrinking(static_cast<size_t>(in.heads), 1, [&](size_t begin, size_t end) {
        for (size_t h = begin; h < end; ++h) {
            const size_t column = h * static_cast<size_t>(in.headSize);
            float* row = scores.data() + h * in.nk;
            for (int i = 0; i < in.nq; ++i) {
                const float* query = in.q + static_cast<size_t>(i) * in.ldq + column;
                const int visible = in.causal ? std::min(in.nk, in.causalStart + i + 1) : in.nk;
                for (int j = 0; j < visible; ++j)
                    row[j] = scale * WhisperKernels::dot(
                                         query, in.k + static_cast<size_t>(j) * in.ldk + column,
                                         in.headSize);
                WhisperKernels::softmax(row, visible);
                float* target = out + static_cast<size_t>(i) * ldo + column;
                std::fill(target, target + in.headSize, 0.0f);
                for (int j = 0; j < visible; ++j)
                    WhisperKernels::addScaled(target,
                                              in.v + static_cast<size_t>(j) * in.ldv + column,
                                              row[j], in.headSize);
            }
        }
    });
}

} // namespace

void attention(WhisperThreadPool& pool, const AttentionInput& in, float* out, int ldo,
               WhisperGemm::Floats& scores) {
    if (in.nq < FewQueries) {
        fewQueryAttention(pool, in, out, ldo, scores);
        return;
    }
    // Pieces of (head, group of queries): the group's scores, their exponentials and the weighted
    // values one after the other, while the scores are in the cache. Each thread packs the keys
    // and values of the head at hand as panels, so that the products read them in lines.
    const auto nk = static_cast<size_t>(in.nk);
    const int groups = (in.nq + QueryGroup - 1) / QueryGroup;
    const float scale = 1.0f / std::sqrt(static_cast<float>(in.headSize));
    // Each thread at work has an area of `scores` of its own, taken for its run of pieces.
    const size_t keysSize = lines(WhisperGemm::packedSize(in.nk, in.headSize));
    const size_t valuesSize = lines(WhisperGemm::packedSize(in.headSize, in.nk));
    const size_t scoresSize = lines(static_cast<size_t>(QueryGroup) * nk);
    const size_t areaSize =
        keysSize + valuesSize + scoresSize + lines(static_cast<size_t>(QueryGroup) * in.headSize);
    const auto areas = static_cast<size_t>(pool.threads());
    scores.resize(std::max(scores.size(), areas * areaSize));
    std::vector<std::atomic<bool>> taken(areas);
    pool.parallelFor(static_cast<size_t>(groups) * in.heads, 1, [&](size_t begin, size_t end) {
        size_t area = 0;
        while (taken[area].exchange(true))
            area = (area + 1) % areas;
        float* const keys = scores.data() + area * areaSize;
        float* const values = keys + keysSize;
        float* const groupScores = values + valuesSize;
        float* const queries = groupScores + scoresSize;
        thread_local std::vector<double> sums;
        sums.resize(QueryGroup);
        int packedHead = -1;
        for (size_t piece = begin; piece < end; ++piece) {
            const int h = static_cast<int>(piece) / groups;
            const int first = static_cast<int>(piece) % groups * QueryGroup;
            const int rows = std::min(QueryGroup, in.nq - first);
            const int column = h * in.headSize;
            if (h != packedHead) {
                packHead(in, column, keys, values);
                packedHead = h;
            }
            for (int i = 0; i < rows; ++i) {
                const float* query = in.q + static_cast<size_t>(first + i) * in.ldq + column;
                for (int c = 0; c < in.headSize; ++c)
                    queries[static_cast<size_t>(i) * in.headSize + c] = scale * query[c];
            }
            WhisperGemm::product(queries, in.headSize, rows, in.headSize,
                                 WhisperGemm::packedPanels(keys, in.headSize), in.nk, groupScores,
                                 nk, false);
            for (int i = 0; i < rows; ++i) {
                float* row = groupScores + static_cast<size_t>(i) * nk;
                const int visible =
                    in.causal ? std::min(in.nk, in.causalStart + first + i + 1) : in.nk;
                std::fill(row + visible, row + in.nk, 0.0f);
                sums[i] = WhisperKernels::exponentials(row, visible);
            }
            // The softmax's division goes to the head's results, headSize values a row instead
            // of nk.
            float* target = out + static_cast<size_t>(first) * ldo + column;
            WhisperGemm::product(groupScores, nk, rows, in.nk,
                                 WhisperGemm::packedPanels(values, in.nk), in.headSize, target, ldo,
                                 false);
            for (int i = 0; i < rows; ++i) {
                const auto inverse = static_cast<float>(1.0 / sums[i]);
                float* result = target + static_cast<size_t>(i) * ldo;
                for (int c = 0; c < in.headSize; ++c)
                    result[c] *= inverse;
            }
        }
        taken[area].store(false);
    });
}

} // namespace WhisperOps
