#pragma once

#include "whisper/GgmlTensor.h"
#include "whisper/WhisperInstructions.h"

#include <cstddef>

// Kernels on quantised weight rows (q5_0, q5_1 or q8_0 blocks). Dot products with f32 rows go
// straight on the blocks: each block of 32 values is expanded in registers and multiplied with
// the activations, without an f32 copy of the row. AVX-512 and AVX2 versions are chosen at run
// time (WhisperCpu), with a plain version for other processors.
namespace WhisperQuantizedKernels {

// True for the types products() takes.
bool handles(GgmlType type);

using Instructions = WhisperInstructions;

// out[i · outStride] = Σ_c w[c] · x[i · ldx + c] for the n rows of x, where w is the row of
// `count` values (a whole number of blocks) of `type` at `weights`, which need not be aligned.
void products(GgmlType type, const std::byte* weights, int count, const float* x, size_t ldx, int n,
              float* out, size_t outStride);
// The same with the version for `instructions`, which the processor must support.
void products(Instructions instructions, GgmlType type, const std::byte* weights, int count,
              const float* x, size_t ldx, int n, float* out, size_t outStride);

// The row's values as f32 into `out`, equal to Ggml::dequantize's.
void dequantize(GgmlType type, const std::byte* weights, int count, float* out);

} // namespace WhisperQuantizedKernels
