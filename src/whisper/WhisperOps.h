#pragma once

#include "whisper/WhisperGemm.h"

#include <cstddef>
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
// `scores` is scratch space: it holds the packed values and keys (about a head's share of v and
// k) of as many heads at a time as fit in it beside about 180 KB a thread; it grows only to hold
// four heads. The output may be q itself (ldo = ldq): each query block and head is written after
// it has been read.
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
// The scratch space attention() makes `scores` when it holds less, on `threads` threads: a
// caller that gives it this much up front has it grow no more.
size_t attentionScratch(const AttentionInput& in, int threads);
void attention(WhisperThreadPool& pool, const AttentionInput& in, float* out, int ldo,
               WhisperGemm::Floats& scores,
               WhisperInstructions instructions = WhisperCpu::instructions());

} // namespace WhisperOps
