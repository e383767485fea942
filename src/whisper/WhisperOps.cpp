#include "whisper/WhisperOps.h"

#include "whisper/WhisperKernels.h"
#include "whisper/WhisperModel.h"
#include "whisper/WhisperThreadPool.h"

#include <algorithm>
#include <cblas.h>
#include <cmath>

namespace WhisperOps {

namespace {

constexpr size_t ElementGrain = 16384;
constexpr size_t ScoreBlock = size_t{1} << 18;
constexpr int FewQueries = 8;
constexpr size_t FrameGrain = 16;
constexpr size_t ColumnGrain = 4;

} // namespace

void layerNorm(WhisperThreadPool& pool, const float* x, int n, int size,
               const WhisperLayerNorm& norm, float* out) {
    pool.parallelFor(static_cast<size_t>(n), 64, [&](size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r) {
            const float* row = x + r * size;
            float* target = out + r * size;
            double sum = 0.0;
            for (int i = 0; i < size; ++i)
                sum += row[i];
            const auto mean = static_cast<float>(sum / size);
            double squares = 0.0;
            for (int i = 0; i < size; ++i) {
                const float d = row[i] - mean;
                squares += static_cast<double>(d) * d;
            }
            const auto scale = static_cast<float>(1.0 / std::sqrt(squares / size + 1e-5));
            for (int i = 0; i < size; ++i)
                target[i] = (row[i] - mean) * scale * norm.weight[i] + norm.bias[i];
        }
    });
}

void gelu(WhisperThreadPool& pool, float* x, size_t count) {
    pool.parallelFor(count, ElementGrain, [&](size_t begin, size_t end) {
        WhisperKernels::gelu(x + begin, static_cast<int>(end - begin));
    });
}

namespace {

// A few queries (decoder steps): each head on its own thread, without OpenBLAS, whose threads
// would spin between the many small products of a step.
void fewQueryAttention(WhisperThreadPool& pool, const AttentionInput& in, float* out, int ldo,
                       std::vector<float>& scores) {
    scores.resize(static_cast<size_t>(in.heads) * in.nk);
    const float scale = 1.0f / std::sqrt(static_cast<float>(in.headSize));
    pool.parallelFor(static_cast<size_t>(in.heads), 1, [&](size_t begin, size_t end) {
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
               std::vector<float>& scores) {
    if (in.nq < FewQueries) {
        fewQueryAttention(pool, in, out, ldo, scores);
        return;
    }
    // Pieces of (head, block of queries), each with single-threaded products and scores of its
    // own, a few hundred kilobytes.
    const int block = std::max(1, std::min(in.nq, static_cast<int>(ScoreBlock / in.nk)));
    const int blocks = (in.nq + block - 1) / block;
    const float scale = 1.0f / std::sqrt(static_cast<float>(in.headSize));
    pool.parallelFor(static_cast<size_t>(blocks) * in.heads, 1, [&](size_t begin, size_t end) {
        thread_local std::vector<float> pieceScores;
        thread_local std::vector<double> sums;
        pieceScores.resize(static_cast<size_t>(block) * in.nk);
        sums.resize(static_cast<size_t>(block));
        for (size_t piece = begin; piece < end; ++piece) {
            const int h = static_cast<int>(piece) % in.heads;
            const int first = static_cast<int>(piece) / in.heads * block;
            const int rows = std::min(block, in.nq - first);
            const int column = h * in.headSize;
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, in.nk, in.headSize, scale,
                        in.q + static_cast<size_t>(first) * in.ldq + column, in.ldq, in.k + column,
                        in.ldk, 0.0f, pieceScores.data(), in.nk);
            for (int i = 0; i < rows; ++i) {
                float* row = pieceScores.data() + static_cast<size_t>(i) * in.nk;
                const int visible =
                    in.causal ? std::min(in.nk, in.causalStart + first + i + 1) : in.nk;
                std::fill(row + visible, row + in.nk, 0.0f);
                sums[i] = WhisperKernels::exponentials(row, visible);
            }
            // The softmax's division goes to the head's results, headSize values a row instead
            // of nk.
            float* target = out + static_cast<size_t>(first) * ldo + column;
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, rows, in.headSize, in.nk, 1.0f,
                        pieceScores.data(), in.nk, in.v + column, in.ldv, 0.0f, target, ldo);
            for (int i = 0; i < rows; ++i) {
                const auto inverse = static_cast<float>(1.0 / sums[i]);
                float* result = target + static_cast<size_t>(i) * ldo;
                for (int c = 0; c < in.headSize; ++c)
                    result[c] *= inverse;
            }
        }
    });
}

void keepKeysValues(WhisperThreadPool& pool, const float* keys, const float* values, int frames,
                    int state, HalfKeysValues& kv) {
    const size_t size = static_cast<size_t>(frames) * state;
    kv.frames = frames;
    kv.keys.resize(size);
    kv.transposedValues.resize(size);
    pool.parallelFor(static_cast<size_t>(frames), FrameGrain, [&](size_t begin, size_t end) {
        WhisperKernels::convertToHalves(keys + begin * state, kv.keys.data() + begin * state,
                                        static_cast<int>((end - begin) * state));
    });
    pool.parallelFor(static_cast<size_t>(state), ColumnGrain, [&](size_t begin, size_t end) {
        std::vector<float> column(static_cast<size_t>(frames));
        for (size_t c = begin; c < end; ++c) {
            for (int j = 0; j < frames; ++j)
                column[j] = values[static_cast<size_t>(j) * state + c];
            WhisperKernels::convertToHalves(column.data(), kv.transposedValues.data() + c * frames,
                                            frames);
        }
    });
}

void attention(WhisperThreadPool& pool, const float* q, int ldq, int nq, const HalfKeysValues& kv,
               int heads, int headSize, float* out, int ldo, std::vector<float>& scores) {
    const int frames = kv.frames;
    const size_t state = static_cast<size_t>(heads) * headSize;
    const float scale = 1.0f / std::sqrt(static_cast<float>(headSize));
    for (int first = 0; first < nq; first += FewQueries) {
        const int rows = std::min(FewQueries, nq - first);
        const size_t lines = static_cast<size_t>(rows) * heads;
        scores.resize(lines * frames);
        float* const lineScores = scores.data();
        pool.parallelFor(static_cast<size_t>(frames), FrameGrain, [&](size_t begin, size_t end) {
            for (size_t j = begin; j < end; ++j) {
                const uint16_t* key = kv.keys.data() + j * state;
                for (int i = 0; i < rows; ++i) {
                    const float* query = q + static_cast<size_t>(first + i) * ldq;
                    float* target = lineScores + static_cast<size_t>(i) * heads * frames + j;
                    for (int h = 0; h < heads; ++h)
                        target[static_cast<size_t>(h) * frames] =
                            scale * WhisperKernels::dotHalf(key + h * headSize,
                                                            query + h * headSize, headSize);
                }
            }
        });
        pool.parallelFor(lines, 1, [&](size_t begin, size_t end) {
            for (size_t line = begin; line < end; ++line)
                WhisperKernels::softmax(lineScores + line * frames, frames);
        });
        pool.parallelFor(state, ColumnGrain, [&](size_t begin, size_t end) {
            for (size_t c = begin; c < end; ++c) {
                const uint16_t* column = kv.transposedValues.data() + c * frames;
                const size_t h = c / static_cast<size_t>(headSize);
                for (int i = 0; i < rows; ++i)
                    out[static_cast<size_t>(first + i) * ldo + c] = WhisperKernels::dotHalf(
                        column, lineScores + (static_cast<size_t>(i) * heads + h) * frames, frames);
            }
        });
    }
}

} // namespace WhisperOps
