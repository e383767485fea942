#include "whisper/WhisperOps.h"

#include "whisper/WhisperCpu.h"
#include "whisper/WhisperModel.h"
#include "whisper/WhisperThreadPool.h"

#include <algorithm>
#include <cblas.h>
#include <cmath>
#include <immintrin.h>

namespace WhisperOps {

namespace {

constexpr size_t ElementGrain = 16384;
constexpr size_t ScoreBlock = size_t{1} << 20;

// e^x for eight values (Cephes polynomial, relative error about 1e-7; x is clamped to the
// range of finite results).
__attribute__((target("avx2,fma"))) __m256 exp8(__m256 x) {
    x = _mm256_min_ps(_mm256_max_ps(x, _mm256_set1_ps(-87.0f)), _mm256_set1_ps(88.0f));
    const __m256 n = _mm256_floor_ps(
        _mm256_fmadd_ps(x, _mm256_set1_ps(1.44269504088896341f), _mm256_set1_ps(0.5f)));
    x = _mm256_fnmadd_ps(n, _mm256_set1_ps(0.693359375f), x);
    x = _mm256_fnmadd_ps(n, _mm256_set1_ps(-2.12194440e-4f), x);
    __m256 y = _mm256_set1_ps(1.9875691500e-4f);
    y = _mm256_fmadd_ps(y, x, _mm256_set1_ps(1.3981999507e-3f));
    y = _mm256_fmadd_ps(y, x, _mm256_set1_ps(8.3334519073e-3f));
    y = _mm256_fmadd_ps(y, x, _mm256_set1_ps(4.1665795894e-2f));
    y = _mm256_fmadd_ps(y, x, _mm256_set1_ps(1.6666665459e-1f));
    y = _mm256_fmadd_ps(y, x, _mm256_set1_ps(5.0000001201e-1f));
    y = _mm256_fmadd_ps(y, _mm256_mul_ps(x, x), _mm256_add_ps(x, _mm256_set1_ps(1.0f)));
    const __m256i exponent =
        _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(n), _mm256_set1_epi32(127)), 23);
    return _mm256_mul_ps(y, _mm256_castsi256_ps(exponent));
}

__attribute__((target("avx2,fma"))) void softmaxAvx2(float* row, int size) {
    const float top = *std::max_element(row, row + size);
    const __m256 shift = _mm256_set1_ps(top);
    __m256 sums = _mm256_setzero_ps();
    int i = 0;
    for (; i + 8 <= size; i += 8) {
        const __m256 e = exp8(_mm256_sub_ps(_mm256_loadu_ps(row + i), shift));
        _mm256_storeu_ps(row + i, e);
        sums = _mm256_add_ps(sums, e);
    }
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, sums);
    double sum = 0.0;
    for (const float lane : lanes)
        sum += lane;
    for (; i < size; ++i) {
        row[i] = std::exp(row[i] - top);
        sum += row[i];
    }
    const __m256 inverse = _mm256_set1_ps(static_cast<float>(1.0 / sum));
    i = 0;
    for (; i + 8 <= size; i += 8)
        _mm256_storeu_ps(row + i, _mm256_mul_ps(_mm256_loadu_ps(row + i), inverse));
    for (; i < size; ++i)
        row[i] *= static_cast<float>(1.0 / sum);
}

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
    constexpr float InvSqrt2 = 0.70710678118654752f;
    pool.parallelFor(count, ElementGrain, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            x[i] = 0.5f * x[i] * (1.0f + std::erf(x[i] * InvSqrt2));
    });
}

void softmax(float* row, int size) {
    if (WhisperCpu::hasAvx2()) {
        softmaxAvx2(row, size);
        return;
    }
    const float top = *std::max_element(row, row + size);
    double sum = 0.0;
    for (int i = 0; i < size; ++i) {
        row[i] = std::exp(row[i] - top);
        sum += row[i];
    }
    const auto inverse = static_cast<float>(1.0 / sum);
    for (int i = 0; i < size; ++i)
        row[i] *= inverse;
}

void attention(WhisperThreadPool& pool, const AttentionInput& in, float* out, int ldo,
               std::vector<float>& scores) {
    // Queries go in blocks, so the scores of a long window stay a few megabytes.
    const int block = std::max(1, std::min(in.nq, static_cast<int>(ScoreBlock / in.nk)));
    scores.resize(static_cast<size_t>(block) * in.nk);
    const float scale = 1.0f / std::sqrt(static_cast<float>(in.headSize));
    const size_t rowGrain = std::max<size_t>(1, ElementGrain / static_cast<size_t>(in.nk));
    for (int first = 0; first < in.nq; first += block) {
        const int rows = std::min(block, in.nq - first);
        for (int h = 0; h < in.heads; ++h) {
            const int column = h * in.headSize;
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, in.nk, in.headSize, scale,
                        in.q + static_cast<size_t>(first) * in.ldq + column, in.ldq, in.k + column,
                        in.ldk, 0.0f, scores.data(), in.nk);
            pool.parallelFor(static_cast<size_t>(rows), rowGrain, [&](size_t begin, size_t end) {
                for (size_t i = begin; i < end; ++i) {
                    float* row = scores.data() + i * in.nk;
                    const int query = first + static_cast<int>(i);
                    const int visible =
                        in.causal ? std::min(in.nk, in.causalStart + query + 1) : in.nk;
                    std::fill(row + visible, row + in.nk, 0.0f);
                    softmax(row, visible);
                }
            });
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, rows, in.headSize, in.nk, 1.0f,
                        scores.data(), in.nk, in.v + column, in.ldv, 0.0f,
                        out + static_cast<size_t>(first) * ldo + column, ldo);
        }
    }
}

} // namespace WhisperOps
