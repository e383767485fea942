#pragma once

#include "whisper/GgmlTensor.h"

#include <cstdint>
#include <vector>

class WhisperThreadPool;

// A weight matrix of `rows` outputs by `cols` inputs, row-major (the layout of a linear layer's
// weight): either f32 values of its own, or f16 or quantised rows left in the memory-mapped model
// file and converted row by row as they are used, which keeps a model at about its file size in
// memory.
class WhisperMatrix {
public:
    WhisperMatrix() = default;
    WhisperMatrix(std::vector<float> values, int rows, int cols);
    // Rows of `type` in the file; `data` must outlive the matrix and need not be aligned.
    WhisperMatrix(GgmlType type, const std::byte* data, int rows, int cols);

    [[nodiscard]] int rows() const { return m_rows; }
    [[nodiscard]] int cols() const { return m_cols; }

    // Row r as f32 into `out` (cols values).
    void row(int r, float* out) const;

    // y[n × rows] = x[n × cols] · Wᵀ, plus `bias` on every row when given. `ldy` is the row
    // stride of y (rows when 0). Many rows of x go in blocks through OpenBLAS
    // (single-threaded, one block per piece of the pool); one or a few are multiplied row by row.
    void multiply(const float* x, int n, float* y, WhisperThreadPool& pool,
                  const float* bias = nullptr, int ldy = 0) const;

    // The rows as f32, for several products with many rows of x each: the matrix's own values,
    // or its rows converted once into `buffer` on the pool.
    [[nodiscard]] const float* values(std::vector<float>& buffer, WhisperThreadPool& pool) const;
    // multiply() through OpenBLAS with the rows that values() gave, whatever the number of rows.
    void multiplyConverted(const float* weights, const float* x, int n, float* y,
                           WhisperThreadPool& pool, const float* bias = nullptr, int ldy = 0) const;

    // Rows [firstRow, firstRow + rows) by columns [firstColumn, firstColumn + columns).
    // Quantised matrices take columns in whole blocks of 32.
    struct Part {
        int firstRow;
        int rows;
        int firstColumn;
        int columns;
    };
    // The part as f32, row-major, converted into `buffer` on the pool.
    [[nodiscard]] const float* values(const Part& part, std::vector<float>& buffer,
                                      WhisperThreadPool& pool) const;

    // y[n × rows] = beta · y + x[n × cols] · Wᵀ for f32 weights [rows × cols], x and y with row
    // strides ldx and ldy: tiles of x rows and weight rows go to the pool, each one
    // single-threaded OpenBLAS product.
    static void product(const float* weights, int rows, int cols, const float* x, int ldx, int n,
                        float* y, int ldy, float beta, WhisperThreadPool& pool);

private:
    std::vector<float> m_values;
    GgmlType m_type = GgmlType::F32;
    const std::byte* m_data = nullptr;
    size_t m_rowBytes = 0;
    int m_rows = 0;
    int m_cols = 0;
};
