#include "whisper/WhisperMatrix.h"

#include "whisper/GgmlTensor.h"
#include "whisper/WhisperCpu.h"
#include "whisper/WhisperThreadPool.h"

#include <algorithm>
#include <cblas.h>
#include <cstring>
#include <immintrin.h>

namespace {

// Below this many rows of x, products run as matrix-vector products on the pool.
constexpr int VectorRows = 8;
constexpr size_t RowGrain = 16;

uint16_t loadHalf(const uint16_t* p) {
    uint16_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}

__attribute__((target("avx2,fma"))) float horizontalSum(__m256 sum) {
    __m128 half = _mm_add_ps(_mm256_castps256_ps128(sum), _mm256_extractf128_ps(sum, 1));
    half = _mm_add_ps(half, _mm_movehl_ps(half, half));
    half = _mm_add_ss(half, _mm_movehdup_ps(half));
    return _mm_cvtss_f32(half);
}

__attribute__((target("avx2,fma,f16c"))) void convertHalvesF16c(const uint16_t* in, float* out,
                                                                int count) {
    int i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(
            out + i, _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i))));
    for (; i < count; ++i)
        out[i] = Ggml::halfToFloat(loadHalf(in + i));
}

__attribute__((target("avx2,fma,f16c"))) float dotHalfF16c(const uint16_t* w, const float* x,
                                                           int count) {
    __m256 sum0 = _mm256_setzero_ps();
    __m256 sum1 = _mm256_setzero_ps();
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256 w0 = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i)));
        const __m256 w1 =
            _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i + 8)));
        sum0 = _mm256_fmadd_ps(w0, _mm256_loadu_ps(x + i), sum0);
        sum1 = _mm256_fmadd_ps(w1, _mm256_loadu_ps(x + i + 8), sum1);
    }
    float total = horizontalSum(_mm256_add_ps(sum0, sum1));
    for (; i < count; ++i)
        total += Ggml::halfToFloat(loadHalf(w + i)) * x[i];
    return total;
}

__attribute__((target("avx2,fma"))) float dotF32Avx(const float* w, const float* x, int count) {
    __m256 sum0 = _mm256_setzero_ps();
    __m256 sum1 = _mm256_setzero_ps();
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        sum0 = _mm256_fmadd_ps(_mm256_loadu_ps(w + i), _mm256_loadu_ps(x + i), sum0);
        sum1 = _mm256_fmadd_ps(_mm256_loadu_ps(w + i + 8), _mm256_loadu_ps(x + i + 8), sum1);
    }
    float total = horizontalSum(_mm256_add_ps(sum0, sum1));
    for (; i < count; ++i)
        total += w[i] * x[i];
    return total;
}

void convertHalves(const uint16_t* in, float* out, int count) {
    if (WhisperCpu::hasAvx2()) {
        convertHalvesF16c(in, out, count);
        return;
    }
    for (int i = 0; i < count; ++i)
        out[i] = Ggml::halfToFloat(loadHalf(in + i));
}

float dotHalf(const uint16_t* w, const float* x, int count) {
    if (WhisperCpu::hasAvx2())
        return dotHalfF16c(w, x, count);
    float total = 0.0f;
    for (int i = 0; i < count; ++i)
        total += Ggml::halfToFloat(loadHalf(w + i)) * x[i];
    return total;
}

float dot(const float* w, const float* x, int count) {
    if (WhisperCpu::hasAvx2())
        return dotF32Avx(w, x, count);
    float total = 0.0f;
    for (int i = 0; i < count; ++i)
        total += w[i] * x[i];
    return total;
}

} // namespace

WhisperMatrix::WhisperMatrix(std::vector<float> values, int rows, int cols)
    : m_values(std::move(values))
    , m_rows(rows)
    , m_cols(cols) {}

WhisperMatrix::WhisperMatrix(GgmlType type, const std::byte* data, int rows, int cols)
    : m_type(type)
    , m_data(data)
    , m_rowBytes(static_cast<size_t>(Ggml::rowBytes(type, cols).value_or(0)))
    , m_rows(rows)
    , m_cols(cols) {}

void WhisperMatrix::row(int r, float* out) const {
    if (m_data == nullptr) {
        std::copy_n(m_values.data() + static_cast<size_t>(r) * m_cols, m_cols, out);
        return;
    }
    const std::byte* source = m_data + static_cast<size_t>(r) * m_rowBytes;
    if (m_type == GgmlType::F16)
        convertHalves(reinterpret_cast<const uint16_t*>(source), out, m_cols);
    else
        Ggml::dequantize(m_type, source, out, m_cols);
}

void WhisperMatrix::multiply(const float* x, int n, float* y, WhisperThreadPool& pool,
                             const float* bias, int ldy) const {
    const size_t stride = ldy == 0 ? static_cast<size_t>(m_rows) : static_cast<size_t>(ldy);
    if (n < VectorRows) {
        pool.parallelFor(static_cast<size_t>(m_rows), RowGrain, [&](size_t begin, size_t end) {
            std::vector<float> converted;
            for (size_t r = begin; r < end; ++r) {
                const float* weights = nullptr;
                const uint16_t* halves = nullptr;
                if (m_data == nullptr) {
                    weights = m_values.data() + r * static_cast<size_t>(m_cols);
                } else if (m_type == GgmlType::F16) {
                    halves = reinterpret_cast<const uint16_t*>(m_data + r * m_rowBytes);
                } else {
                    converted.resize(static_cast<size_t>(m_cols));
                    row(static_cast<int>(r), converted.data());
                    weights = converted.data();
                }
                for (int i = 0; i < n; ++i) {
                    const float* input = x + static_cast<size_t>(i) * m_cols;
                    const float value = halves != nullptr ? dotHalf(halves, input, m_cols)
                                                          : dot(weights, input, m_cols);
                    y[static_cast<size_t>(i) * stride + r] =
                        value + (bias != nullptr ? bias[r] : 0.0f);
                }
            }
        });
        return;
    }
    const float* weights = m_values.data();
    std::vector<float> converted;
    if (m_data != nullptr) {
        converted.resize(static_cast<size_t>(m_rows) * m_cols);
        pool.parallelFor(static_cast<size_t>(m_rows), RowGrain, [&](size_t begin, size_t end) {
            for (size_t r = begin; r < end; ++r)
                row(static_cast<int>(r), converted.data() + r * static_cast<size_t>(m_cols));
        });
        weights = converted.data();
    }
    float beta = 0.0f;
    if (bias != nullptr) {
        for (int i = 0; i < n; ++i)
            std::copy(bias, bias + m_rows, y + static_cast<size_t>(i) * stride);
        beta = 1.0f;
    }
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, n, m_rows, m_cols, 1.0f, x, m_cols,
                weights, m_cols, beta, y, static_cast<int>(stride));
}
