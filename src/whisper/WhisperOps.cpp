#include "whisper/WhisperOps.h"

#include "whisper/WhisperModel.h"

#include <algorithm>
#include <cblas.h>
#include <cmath>

namespace WhisperOps {

void layerNorm(const float* x, int n, int size, const WhisperLayerNorm& norm, float* out) {
    for (int r = 0; r < n; ++r) {
        const float* row = x + static_cast<size_t>(r) * size;
        float* target = out + static_cast<size_t>(r) * size;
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
}

void gelu(float* x, size_t count) {
    constexpr float InvSqrt2 = 0.70710678118654752f;
    for (size_t i = 0; i < count; ++i)
        x[i] = 0.5f * x[i] * (1.0f + std::erf(x[i] * InvSqrt2));
}

void softmax(float* row, int size) {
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

void attention(const AttentionInput& in, float* out, int ldo, std::vector<float>& scores) {
    scores.resize(static_cast<size_t>(in.nq) * in.nk);
    const float scale = 1.0f / std::sqrt(static_cast<float>(in.headSize));
    for (int h = 0; h < in.heads; ++h) {
        const int column = h * in.headSize;
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, in.nq, in.nk, in.headSize, scale,
                    in.q + column, in.ldq, in.k + column, in.ldk, 0.0f, scores.data(), in.nk);
        for (int i = 0; i < in.nq; ++i) {
            float* row = scores.data() + static_cast<size_t>(i) * in.nk;
            const int visible = in.causal ? std::min(in.nk, in.causalStart + i + 1) : in.nk;
            std::fill(row + visible, row + in.nk, 0.0f);
            softmax(row, visible);
        }
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, in.nq, in.headSize, in.nk, 1.0f,
                    scores.data(), in.nk, in.v + column, in.ldv, 0.0f, out + column, ldo);
    }
}

} // namespace WhisperOps
