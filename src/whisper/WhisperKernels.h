#pragma once

#include "whisper/WhisperInstructions.h"

#include <cstddef>
#include <cstdint>

// Vector kernels of the forward pass, with AVX-512 and AVX2/FMA/F16C versions and plain versions
// for other processors, chosen by the last argument (WhisperInstructions.h). f16 input and output
// need not be aligned.
namespace WhisperKernels {

void convertHalves(const uint16_t* in, float* out, int count,
                   WhisperInstructions instructions = WhisperCpu::instructions());
// f32 to the nearest f16, ties to even.
void convertToHalves(const float* in, uint16_t* out, int count,
                     WhisperInstructions instructions = WhisperCpu::instructions());
float dotHalf(const uint16_t* w, const float* x, int count,
              WhisperInstructions instructions = WhisperCpu::instructions());
// out[0] and out[1] = dotHalf() of rows `first` and `second` with the same x, to the bit, the two
// read side by side: two streams from memory keep more in flight than one.
void dotHalves(const uint16_t* first, const uint16_t* second, const float* x, int count, float* out,
               WhisperInstructions instructions = WhisperCpu::instructions());
float dot(const float* w, const float* x, int count,
          WhisperInstructions instructions = WhisperCpu::instructions());
// target += scale · source
void addScaled(float* target, const float* source, float scale, int count,
               WhisperInstructions instructions = WhisperCpu::instructions());
// out[g · outStride + j] = scale · (x part g · row j part g) for `count` rows at rows + j · ld,
// each of `groups` parts of `size` values side by side (x alike): the scores of a query's heads
// over their keys, read a row at a time.
void scaledDots(const float* x, const float* rows, size_t ld, int count, int size, int groups,
                float scale, float* out, size_t outStride,
                WhisperInstructions instructions = WhisperCpu::instructions());
// out part g = Σ_j weights[g · weightStride + j] · row j part g, for rows as scaledDots() takes
// them: the values of a query's heads weighted by their softmax.
void weightedSum(const float* rows, size_t ld, const float* weights, size_t weightStride, int count,
                 int size, int groups, float* out,
                 WhisperInstructions instructions = WhisperCpu::instructions());
// Layer normalisation of one row of `size` values into `out`: (v − mean) / √(variance + 1e-5) ·
// weight + bias, with the mean and variance summed in double.
void layerNorm(const float* row, int size, const float* weight, const float* bias, float* out,
               WhisperInstructions instructions = WhisperCpu::instructions());
// Exact-form GELU, x · (1 + erf(x / √2)) / 2, in place.
void gelu(float* x, int count, WhisperInstructions instructions = WhisperCpu::instructions());
// log Σ e^v over the values, taken around the largest; -∞ values count as nothing.
double logSumExp(const float* values, int count,
                 WhisperInstructions instructions = WhisperCpu::instructions());
// row *= factor
void scale(float* row, int size, float factor,
           WhisperInstructions instructions = WhisperCpu::instructions());
// Softmax of one row in place.
void softmax(float* row, int size, WhisperInstructions instructions = WhisperCpu::instructions());
// The softmax without its division: each value becomes e^(v − largest); returns their sum.
double exponentials(float* row, int size,
                    WhisperInstructions instructions = WhisperCpu::instructions());

// One block of a row's scores in a softmax taken a block of keys at a time: `top` (the largest
// value of the blocks so far, -∞ before the first) is raised to the block's largest value, then
// each value v becomes e^((v − top) · scale); returns their sum. `size` is at least 1, `scale`
// positive.
double blockExponentials(float* row, int size, float scale, float& top,
                         WhisperInstructions instructions = WhisperCpu::instructions());

// A softmax's weighted values from parts taken apart: part p (at p · stride from each of `tops`,
// `sums` and `values`) holds its largest score, the sum of its exponentials around it and the
// `size` values they weigh. out = Σ e^(top_p − top) · values_p / Σ e^(top_p − top) · sum_p, top
// the largest of the parts; a part whose sum is 0 holds nothing and is not read. At least one part
// has a sum above 0.
void mergeExponentials(const float* tops, const float* sums, const float* values, size_t stride,
                       int parts, int size, float* out,
                       WhisperInstructions instructions = WhisperCpu::instructions());

// The encoder attention of a group of AttentionLanes queries of one head, a block of keys at a
// time, with the queries kept transposed (a lane per query), so that each query's largest score
// and the sum of its exponentials are taken lane by lane. Key j of a block is seen by the lanes l
// with j < reach + l: by all of them when reach is at least the block's keys.
constexpr int AttentionLanes = 48;
// scores[j · AttentionLanes + l] = Σ_d keys[j · ld + d] · query(l, d) for the `count` keys of
// `size` values; each tops[l] raised to the largest score that lane l sees. The queries come in
// two panels of 32 lanes, as WhisperGemm::packPanel() packs rows: query(l, d) at
// queries[(l / 32 · size + d) · 32 + l % 32].
void attentionScores(const float* keys, size_t ld, int count, int size, const float* queries,
                     int reach, float* scores, float* tops,
                     WhisperInstructions instructions = WhisperCpu::instructions());
// Each score s that lane l sees becomes e^((s − tops[l]) · scale), each other one 0; sums[l] =
// the sum of lane l's, added in double over runs of keys summed in single precision. Every
// tops[l] is at least the scores its lane sees.
void attentionExponentials(float* scores, int count, const float* tops, float scale, int reach,
                           double* sums,
                           WhisperInstructions instructions = WhisperCpu::instructions());
// out[i · ldo + c] = Σ_j weights[j · AttentionLanes + i] · value(j, c) for the lanes i < rows and
// c < size, plus out's own values when `accumulate`; value(j, c) lies at
// values[(c / 32) · panelStride + j · rowStride + c % 32] (panels of 32 values).
void attentionValues(const float* weights, int rows, int count, const float* values,
                     size_t rowStride, size_t panelStride, int size, float* out, size_t ldo,
                     bool accumulate,
                     WhisperInstructions instructions = WhisperCpu::instructions());

} // namespace WhisperKernels
