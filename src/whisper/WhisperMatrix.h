#pragma once

#include <cstdint>
#include <vector>

class WhisperThreadPool;

// A weight matrix of `rows` outputs by `cols` inputs, row-major (the layout of a linear layer's
// weight): either f32 values of its own, or f16 values left in the memory-mapped model file and
// converted as they are used, which keeps f16 models at their file size in memory.
class WhisperMatrix {
public:
    WhisperMatrix() = default;
    WhisperMatrix(std::vector<float> values, int rows, int cols);
    // `halves` must outlive the matrix; it need not be aligned.
    WhisperMatrix(const uint16_t* halves, int rows, int cols);

    [[nodiscard]] int rows() const { return m_rows; }
    [[nodiscard]] int cols() const { return m_cols; }

    // Row r as f32 into `out` (cols values).
    void row(int r, float* out) const;

    // y[n × rows] = x[n × cols] · Wᵀ, plus `bias` on every row when given. `ldy` is the row
    // stride of y (rows when 0). Several rows of x go through OpenBLAS; one or a few are
    // multiplied row by row on the pool.
    void multiply(const float* x, int n, float* y, WhisperThreadPool& pool,
                  const float* bias = nullptr, int ldy = 0) const;

private:
    std::vector<float> m_values;
    const uint16_t* m_halves = nullptr;
    int m_rows = 0;
    int m_cols = 0;
};
