#pragma once

#include "whisper/WhisperGemm.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class WhisperThreadPool;
struct WhisperLayerNorm;

// The element-wise and attention steps of the Whisper forward pass on row-major f32 buffers.
namespace WhisperOps {

// out[n × size] = layer norm of each row of x, eps 1e-5.
void layerNorm(WhisperThreadPool& pool, const float* x, int n, int size,
               const WhisperLayerNorm& norm, float* out);

// Exact (erf) GELU in place.
void gelu(WhisperThreadPool& pool, float* x, size_t count);

// Multi-head scaled dot-product attention. q has nq rows, k and v have nk rows; each with its
// row stride. Query row i sees key rows up to causalStart + i when causal, all rows otherwise.
// `scores` is scratch space: about 0.9 MB a thread for 1500 keys and 64 values a head (it grows
// to what it needs). The output may be q itself (ldo = ldq): each query block and head is written
// after it has been read.
struct AttentionInput {
    const float* q;
    int ldq;
    const float* k;
    int ldk;
    const float* v;
    int ldv;
    int nq;
    int nk;
    int heads;
    int headSize;
    bool causal;
    int causalStart;
};
void attention(WhisperThreadPool& pool, const AttentionInput& in, float* out, int ldo,
               WhisperGemm::Floats& scores);

// Keys and values over a fixed sequence that many queries attend to (the audio, for the decoder),
// kept in f16: keys row-major [frames × state], values transposed [state × frames].
struct HalfKeysValues {
    std::vector<uint16_t> keys;
    std::vector<uint16_t> transposedValues;
    int frames = 0;
};
// Keeps keys and values, both [frames × state] row-major f32, in `kv`.
void keepKeysValues(WhisperThreadPool& pool, const float* keys, const float* values, int frames,
                    int state, HalfKeysValues& kv);

// Multi-head attention of nq query rows (row stride ldq) over all of `kv`. Each step is split
// across all threads: scores by frames, softmax by head, weighted values by state column.
void attention(WhisperThreadPool& pool, const float* q, int ldq, int nq, const HalfKeysValues& kv,
               int heads, int headSize, float* out, int ldo, WhisperGemm::Floats& scores);

} // namespace WhisperOps
