#include "whisper/WhisperMatrix.h"

#include "whisper/WhisperKernels.h"
#include "whisper/WhisperThreadPool.h"

#include <algorithm>
#include <cblas.h>

namespace {

// Below this many rows of x, products run as matrix-vector products on the pool.
constexpr int VectorRows = 8;
constexpr size_t RowGrain = 16;
constexpr size_t ProductRows = 32;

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
        WhisperKernels::convertHalves(reinterpret_cast<const uint16_t*>(source), out, m_cols);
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
                    const float value = halves != nullptr
                                            ? WhisperKernels::dotHalf(halves, input, m_cols)
                                            : WhisperKernels::dot(weights, input, m_cols);
                    y[static_cast<size_t>(i) * stride + r] =
                        value + (bias != nullptr ? bias[r] : 0.0f);
                }
            }
        });
        return;
    }
    // Kept between calls, so converting a matrix costs no allocation and no page faults.
    thread_local std::vector<float> converted;
    multiplyConverted(values(converted, pool), x, n, y, pool, bias, ldy);
}

const float* WhisperMatrix::values(std::vector<float>& buffer, WhisperThreadPool& pool) const {
    if (m_data == nullptr)
        return m_values.data();
    buffer.resize(std::max(buffer.size(), static_cast<size_t>(m_rows) * m_cols));
    float* target = buffer.data();
    pool.parallelFor(static_cast<size_t>(m_rows), RowGrain, [&](size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r)
            row(static_cast<int>(r), target + r * static_cast<size_t>(m_cols));
    });
    return target;
}

void WhisperMatrix::multiplyConverted(const float* weights, const float* x, int n, float* y,
                                      WhisperThreadPool& pool, const float* bias, int ldy) const {
    const size_t stride = ldy == 0 ? static_cast<size_t>(m_rows) : static_cast<size_t>(ldy);
    float beta = 0.0f;
    if (bias != nullptr) {
        for (int i = 0; i < n; ++i)
            std::copy(bias, bias + m_rows, y + static_cast<size_t>(i) * stride);
        beta = 1.0f;
    }
    // Blocks of x rows go to the pool, each one single-threaded product.
    pool.parallelFor(static_cast<size_t>(n), ProductRows, [&](size_t begin, size_t end) {
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, static_cast<int>(end - begin), m_rows,
                    m_cols, 1.0f, x + begin * static_cast<size_t>(m_cols), m_cols, weights, m_cols,
                    beta, y + begin * stride, static_cast<int>(stride));
    });
}
