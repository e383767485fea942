#include "whisper/WhisperMatrix.h"

#include "whisper/WhisperKernels.h"
#include "whisper/WhisperQuantizedKernels.h"
#include "whisper/WhisperThreadPool.h"

#include <algorithm>
#include <cblas.h>

namespace {

// Below this many rows of x, products run as matrix-vector products on the pool.
constexpr int VectorRows = 8;
constexpr size_t RowGrain = 16;
// Rows of x and of the weights in one tile of a product through OpenBLAS, about, largest first.
constexpr int TileSizes[] = {1024, 768, 512, 384, 256, 192, 128, 96, 64};
constexpr int TilesPerThread = 2;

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
        WhisperQuantizedKernels::dequantize(m_type, source, m_cols, out);
}

void WhisperMatrix::multiply(const float* x, int n, float* y, WhisperThreadPool& pool,
                             const float* bias, int ldy) const {
    const size_t stride = ldy == 0 ? static_cast<size_t>(m_rows) : static_cast<size_t>(ldy);
    if (n < VectorRows) {
        if (WhisperQuantizedKernels::handles(m_type) && m_data != nullptr) {
            pool.parallelFor(static_cast<size_t>(m_rows), RowGrain, [&](size_t begin, size_t end) {
                for (size_t r = begin; r < end; ++r) {
                    WhisperQuantizedKernels::products(m_type, m_data + r * m_rowBytes, m_cols, x,
                                                      static_cast<size_t>(m_cols), n, y + r,
                                                      stride);
                    if (bias != nullptr) {
                        for (int i = 0; i < n; ++i)
                            y[static_cast<size_t>(i) * stride + r] += bias[r];
                    }
                }
            });
            return;
        }
        pool.parallelFor(static_cast<size_t>(m_rows), RowGrain, [&](size_t begin, size_t end) {
            for (size_t r = begin; r < end; ++r) {
                const float* weights = nullptr;
                const uint16_t* halves = nullptr;
                if (m_data == nullptr)
                    weights = m_values.data() + r * static_cast<size_t>(m_cols);
                else
                    halves = reinterpret_cast<const uint16_t*>(m_data + r * m_rowBytes);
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
    const int stride = ldy == 0 ? m_rows : ldy;
    float beta = 0.0f;
    if (bias != nullptr) {
        for (int i = 0; i < n; ++i)
            std::copy(bias, bias + m_rows, y + static_cast<size_t>(i) * stride);
        beta = 1.0f;
    }
    product(weights, m_rows, m_cols, x, m_cols, n, y, stride, beta, pool);
}

const float* WhisperMatrix::values(const Part& part, std::vector<float>& buffer,
                                   WhisperThreadPool& pool) const {
    const size_t size = static_cast<size_t>(part.rows) * part.columns;
    buffer.resize(std::max(buffer.size(), size));
    float* target = buffer.data();
    const auto columnBytes = static_cast<size_t>(part.firstColumn / Ggml::blockElements(m_type) *
                                                 Ggml::blockBytes(m_type));
    pool.parallelFor(static_cast<size_t>(part.rows), RowGrain, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const size_t r = static_cast<size_t>(part.firstRow) + i;
            float* out = target + i * static_cast<size_t>(part.columns);
            if (m_data == nullptr) {
                std::copy_n(m_values.data() + r * m_cols + part.firstColumn, part.columns, out);
                continue;
            }
            const std::byte* source = m_data + r * m_rowBytes + columnBytes;
            if (m_type == GgmlType::F16)
                WhisperKernels::convertHalves(reinterpret_cast<const uint16_t*>(source), out,
                                              part.columns);
            else
                WhisperQuantizedKernels::dequantize(m_type, source, part.columns, out);
        }
    });
    return target;
}

void WhisperMatrix::product(const float* weights, int rows, int cols, const float* x, int ldx,
                            int n, float* y, int ldy, float beta, WhisperThreadPool& pool) {
    // Every thread packs only the part of the weights and of x its tiles use. OpenBLAS packs
    // both operands of every call, which costs less the larger the tiles: the largest tiles
    // that still give each thread a few.
    int rowTiles = 1;
    int columnTiles = 1;
    for (const int size : TileSizes) {
        rowTiles = std::max(1, (n + size / 2) / size);
        columnTiles = std::max(1, (rows + size / 2) / size);
        if (rowTiles * columnTiles >= TilesPerThread * pool.threads())
            break;
    }
    pool.parallelFor(static_cast<size_t>(rowTiles) * columnTiles, 1, [&](size_t begin, size_t end) {
        for (size_t tile = begin; tile < end; ++tile) {
            const int rowTile = static_cast<int>(tile) / columnTiles;
            const int columnTile = static_cast<int>(tile) % columnTiles;
            const int first = n * rowTile / rowTiles;
            const int count = n * (rowTile + 1) / rowTiles - first;
            const int firstColumn = rows * columnTile / columnTiles;
            const int columns = rows * (columnTile + 1) / columnTiles - firstColumn;
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, count, columns, cols, 1.0f,
                        x + static_cast<size_t>(first) * ldx, ldx,
                        weights + static_cast<size_t>(firstColumn) * cols, cols, beta,
                        y + static_cast<size_t>(first) * ldy + firstColumn, ldy);
        }
    });
}
