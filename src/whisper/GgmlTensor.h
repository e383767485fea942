#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Element types of tensors in ggml Whisper files, with their numeric ids in the file.
enum class GgmlType : int32_t {
    F32 = 0,
    F16 = 1,
    Q5_0 = 6,
    Q5_1 = 7,
    Q8_0 = 8,
};

// A tensor of a ggml file: its name, type, dimensions (innermost first, as ggml stores them)
// and its bytes inside the memory-mapped file.
struct GgmlTensor {
    std::string name;
    GgmlType type = GgmlType::F32;
    std::vector<int64_t> shape;
    const std::byte* data = nullptr;
    size_t byteSize = 0;

    [[nodiscard]] int64_t elementCount() const;
};

namespace Ggml {

// The type for a file's type id, nothing for unsupported ids.
std::optional<GgmlType> typeFromId(int32_t id);

// Elements per block (1 for f32 and f16, 32 for the quantised types) and bytes per block.
int64_t blockElements(GgmlType type);
int64_t blockBytes(GgmlType type);

// Bytes taken by a row of `elements` values, nothing when `elements` is not a whole number of
// blocks.
std::optional<int64_t> rowBytes(GgmlType type, int64_t elements);

float halfToFloat(uint16_t half);
// Rounds to the nearest f16 value, ties to even, as the F16C instructions do.
uint16_t floatToHalf(float value);

// Converts `count` values of `type` starting at `source` to f32. For quantised types `count`
// must be a multiple of the block size.
void dequantize(GgmlType type, const std::byte* source, float* target, int64_t count);

} // namespace Ggml
