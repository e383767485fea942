#pragma once

#include <vector>

// A weight matrix of `rows` outputs by `cols` inputs in f32, row-major (the layout of a linear
// layer's weight), multiplied on OpenBLAS.
class WhisperMatrix {
public:
    WhisperMatrix() = default;
    WhisperMatrix(std::vector<float> values, int rows, int cols);

    [[nodiscard]] int rows() const { return m_rows; }
    [[nodiscard]] int cols() const { return m_cols; }
    [[nodiscard]] const float* data() const { return m_values.data(); }

    // y[n × rows] = x[n × cols] · Wᵀ, plus `bias` on every row when given. `ldy` is the row
    // stride of y (rows when 0).
    void multiply(const float* x, int n, float* y, const float* bias = nullptr, int ldy = 0) const;

private:
    std::vector<float> m_values;
    int m_rows = 0;
    int m_cols = 0;
};
