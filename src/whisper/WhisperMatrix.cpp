#include "whisper/WhisperMatrix.h"

#include <algorithm>
#include <cblas.h>

WhisperMatrix::WhisperMatrix(std::vector<float> values, int rows, int cols)
    : m_values(std::move(values))
    , m_rows(rows)
    , m_cols(cols) {}

void WhisperMatrix::multiply(const float* x, int n, float* y, const float* bias, int ldy) const {
    const int stride = ldy == 0 ? m_rows : ldy;
    float beta = 0.0f;
    if (bias != nullptr) {
        for (int i = 0; i < n; ++i)
            std::copy(bias, bias + m_rows, y + static_cast<size_t>(i) * stride);
        beta = 1.0f;
    }
    if (n == 1) {
        cblas_sgemv(CblasRowMajor, CblasNoTrans, m_rows, m_cols, 1.0f, m_values.data(), m_cols, x,
                    1, beta, y, 1);
        return;
    }
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, n, m_rows, m_cols, 1.0f, x, m_cols,
                m_values.data(), m_cols, beta, y, stride);
}
