#pragma once

#include "whisper/GgmlTensor.h"
#include "whisper/WhisperInstructions.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Kernels on quantised weight rows (q5_0, q5_1 or q8_0 blocks). Dot products with f32 rows go
// straight on the blocks: each block of 32 values is expanded in registers and multiplied with
// the activations, without an f32 copy of the row. AVX-512 and AVX2 versions, with a plain version
// for other processors (WhisperInstructions.h).
namespace WhisperQuantizedKernels {

// True for the types products() takes.
bool handles(GgmlType type);

// Largest magnitude of the 16-bit integers the vector versions keep x in.
constexpr int InputSteps = 32767;

// The rows of x of one product, prepared once for all its weight rows. The plain version
// multiplies the f32 rows. The AVX2 and AVX-512 versions multiply in integers, from the same
// prepared x: each block of 32 values of a row is kept as 16-bit integers times the block's
// scale (its largest magnitude over InputSteps, so a value is off by half the scale and the float
// rounding of the division, or by at most 3e-39 in a block whose largest magnitude is below
// 1e-34), with the block's f32 sum for the offsets of q5_1; the products of one block are exact
// integers.
struct Activations {
    WhisperInstructions instructions = WhisperInstructions::plain;
    const float* x = nullptr;
    size_t ldx = 0;
    int rows = 0;
    int count = 0;
    // Vector versions only, row after row: `count` integers, and one scale and one sum per block.
    std::vector<int16_t> integers;
    std::vector<float> scales;
    std::vector<float> sums;
    // Vector versions only, for the products of rows arranged side by side: each block's integers
    // v again as 32 signed high bytes and 32 unsigned low ones, v = 256 · high + low, and its
    // offset, −16 · Σ v.
    std::vector<uint8_t> splitIntegers;
    std::vector<int32_t> offsets;
};

// The n rows of x (`count` values each, a whole number of blocks; rows `ldx` apart) prepared for
// the version for `instructions`, which the processor must support. `x` must outlive the
// products; the buffers of `activations` are reused.
void prepare(const float* x, size_t ldx, int n, int count, Activations& activations,
             WhisperInstructions instructions = WhisperCpu::instructions());

// out[k + i · outStride] = Σ_c w_k[c] · x_i[c] for the rows x_i of `x` and the `weightRows` rows
// w_k of `x.count` values of `type` that lie back to back at `weights`, which need not be
// aligned. The version is the one `x` was prepared for.
void products(GgmlType type, const std::byte* weights, int weightRows, const Activations& x,
              float* out, size_t outStride);

// The row's values as f32 into `out`, equal to Ggml::dequantize's.
void dequantize(GgmlType type, const std::byte* weights, int count, float* out,
                WhisperInstructions instructions = WhisperCpu::instructions());

// Rows read by products with one or a few rows of x can be laid out anew once, in as many bytes,
// into an order the vector versions expand with fewer instructions: q5_0 rows. For AVX-512 (with
// or without VNNI) sixteen rows at a time, for AVX2 eight, go side by side, a row in each 32-bit
// lane of a register, and are multiplied as unsigned bytes; the rows after the last whole group,
// and the plain version's rows, go alone: their runs of eight blocks get their scales side by
// side, their fifth bits one bit a block in each value's byte, and two blocks' low bits in the two
// halves of the same 32 bytes (blocks after the last whole run stay as they are). True for those
// types.
bool arranges(GgmlType type);

// The rows arrange() lays out together for the version for `instructions`: 16, 8 or 1.
int arrangedGroupRows(GgmlType type, WhisperInstructions instructions = WhisperCpu::instructions());

// Rows [first, last) of the `matrixRows` rows of `count` values of `type` at `matrix`, arranged
// for the version for `instructions` into the matrix's arranged bytes at `out` (as many; each
// row's share starts where the row starts in `matrix`). `first` is a multiple of
// arrangedGroupRows(), and `last` too or `matrixRows`. Rows of a type arranges() is false for are
// copied as they are.
void arrange(GgmlType type, const std::byte* matrix, int matrixRows, int first, int last, int count,
             std::byte* out, WhisperInstructions instructions = WhisperCpu::instructions());

// products() and dequantize() for rows of a matrix of `matrixRows` rows that arrange() laid out
// at `matrix` for the version for `instructions`: the same values, and the same products up to
// the order the vector versions add them in. The products are those of that version whichever x
// was prepared for (x prepared for another is prepared again, at its cost). The products of rows
// [first, last) go to out[w - first + i · outStride] for row w and row i of x; a row's product
// does not depend on which rows are multiplied with it.
void arrangedProducts(GgmlType type, const std::byte* matrix, int matrixRows, int first, int last,
                      const Activations& x, float* out, size_t outStride,
                      WhisperInstructions instructions = WhisperCpu::instructions());
void dequantizeArranged(GgmlType type, const std::byte* matrix, int matrixRows, int row, int count,
                        float* out, WhisperInstructions instructions = WhisperCpu::instructions());

// Types whose blocks are 16-bit integers times one scale each, with no offset (q5_0, q8_0): the
// encoder's products with many rows of x take their weights as those integers.
bool hasIntegerBlocks(GgmlType type);

// The `blocks` blocks of a row of such a type at `weights` as their integers, 32 a block, into
// `integers`, and their scales into `scales`: integer times scale is dequantize()'s value.
void blockIntegers(GgmlType type, const std::byte* weights, int blocks, int16_t* integers,
                   float* scales, WhisperInstructions instructions = WhisperCpu::instructions());

// Rows [first, last) of x (`count` values each, a whole number of blocks; rows `ldx` apart) as
// 16-bit integers times a scale per block, rounded as prepare() rounds them: row r's integers at
// integers + r · count, its scales at scales + r · count / 32.
void quantizeRows(const float* x, size_t ldx, int first, int last, int count, int16_t* integers,
                  float* scales, WhisperInstructions instructions = WhisperCpu::instructions());

} // namespace WhisperQuantizedKernels
