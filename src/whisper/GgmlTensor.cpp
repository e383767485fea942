/*
 * Turns the stored bytes of ggml tensors into f32 values and does the size arithmetic for their
 * blocks. dequantize() copies f32, looks f16 up in a table, and hands quantised data block by
 * block to a helper that expands 32 values at a time. The block scales and offsets are f16 too, so
 * they go through the same table, which is built once and then only read. floatToHalf() goes the
 * other way and computes its result from the bits.
 */
#include "whisper/GgmlTensor.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr int64_t QuantBlock = 32;

float convertHalf(uint16_t half) {
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1fu;
    uint32_t mantissa = half & 0x3ffu;
    uint32_t bits = 0;
    if (exponent == 0x1f) {
        bits = sign | 0x7f800000u | (mantissa << 13);
    } else if (exponent != 0) {
        // Rebiases the exponent from 15 to 127, hence 112: 0x3c00 has exponent 15, which becomes
        // 127, so the result is 1.0.
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa != 0) {
        // Subnormal: normalise the mantissa.
        int shift = 0;
        while ((mantissa & 0x400u) == 0) {
            mantissa <<= 1;
            ++shift;
        }
        mantissa &= 0x3ffu;
        // Each shift halves the value's exponent base: 0x0001 takes 10 shifts, giving exponent
        // 103, which is 2⁻²⁴.
        bits = sign | (static_cast<uint32_t>(113 - shift) << 23) | (mantissa << 13);
    } else {
        bits = sign;
    }
    return std::bit_cast<float>(bits);
}

// Built on the first call, which C++ makes safe when several threads arrive together; takes 256
// KB.
const std::array<float, 65536>& halfTable() {
    static const auto table = [] {
        std::array<float, 65536> values{};
        for (uint32_t i = 0; i < values.size(); ++i)
            values[i] = convertHalf(static_cast<uint16_t>(i));
        return values;
    }();
    return table;
}

uint16_t readHalf(const std::byte* p) {
    uint16_t value = 0;
    // A copy rather than a cast, so `p` needs no alignment.
    std::memcpy(&value, p, sizeof value);
    return value;
}

void dequantizeQ8_0(const std::byte* block, float* target) {
    const float scale = Ggml::halfToFloat(readHalf(block));
    const auto* q = reinterpret_cast<const int8_t*>(block + 2);
    for (int j = 0; j < QuantBlock; ++j)
        target[j] = scale * static_cast<float>(q[j]);
}

// Q5 blocks keep the low four bits of each value in `qs` (two values a byte, first half of the
// block in the low nibbles) and the fifth bits in the 32-bit word `qh`.
void dequantizeQ5(const std::byte* qhBytes, const std::byte* qs, float scale, float offset,
                  int centre, float* target) {
    uint32_t qh = 0;
    std::memcpy(&qh, qhBytes, sizeof qh);
    for (int j = 0; j < QuantBlock / 2; ++j) {
        const auto byte = static_cast<uint8_t>(qs[j]);
        // Moves bit j of `qh` to bit 4, just above the nibble.
        const int high0 = static_cast<int>(((qh >> j) << 4) & 0x10u);
        // Value j + 16 has its fifth bit at j + 16, so a shift by j + 12 leaves it at bit 4: for j
        // = 3, bit 19 moves down by 15.
        const int high1 = static_cast<int>((qh >> (j + 12)) & 0x10u);
        const int low = (byte & 0x0f) | high0;
        const int high = (byte >> 4) | high1;
        target[j] = static_cast<float>(low - centre) * scale + offset;
        target[j + QuantBlock / 2] = static_cast<float>(high - centre) * scale + offset;
    }
}

} // namespace

int64_t GgmlTensor::elementCount() const {
    // Starting from 1 makes an empty shape count as one element, a scalar.
    int64_t count = 1;
    for (const int64_t dimension : shape)
        count *= dimension;
    return count;
}

namespace Ggml {

std::optional<GgmlType> typeFromId(int32_t id) {
    switch (id) {
    case 0:
        return GgmlType::F32;
    case 1:
        return GgmlType::F16;
    case 6:
        return GgmlType::Q5_0;
    case 7:
        return GgmlType::Q5_1;
    case 8:
        return GgmlType::Q8_0;
    default:
        return std::nullopt;
    }
}

int64_t blockElements(GgmlType type) {
    return type == GgmlType::F32 || type == GgmlType::F16 ? 1 : QuantBlock;
}

int64_t blockBytes(GgmlType type) {
    switch (type) {
    case GgmlType::F32:
        return 4;
    case GgmlType::F16:
        return 2;
    case GgmlType::Q5_0:
        // Scale, fifth bits, then nibbles: 22 bytes. Q5_1 adds an f16 offset after the scale, for
        // 24.
        return 2 + 4 + QuantBlock / 2;
    case GgmlType::Q5_1:
        return 2 + 2 + 4 + QuantBlock / 2;
    case GgmlType::Q8_0:
        return 2 + QuantBlock;
    }
    return 0;
}

std::optional<int64_t> rowBytes(GgmlType type, int64_t elements) {
    if (elements % blockElements(type) != 0)
        return std::nullopt;
    // Divides first, which is exact after the check: 64 values of Q5_0 are 2 blocks, 44 bytes.
    return elements / blockElements(type) * blockBytes(type);
}

float halfToFloat(uint16_t half) {
    return halfTable()[half];
}

uint16_t floatToHalf(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const auto sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
    const uint32_t magnitude = bits & 0x7fffffffu;
    // Above the bits of infinity lie the NaNs; all become one quiet NaN that keeps just the sign.
    if (magnitude > 0x7f800000u)
        return static_cast<uint16_t>(sign | 0x7e00u);
    // From 65520 up, values round to infinity.
    if (magnitude >= 0x477ff000u)
        return static_cast<uint16_t>(sign | 0x7c00u);
    // Below 2⁻¹⁴ the result is subnormal, a whole multiple of 2⁻²⁴.
    if (magnitude < 0x38800000u)
        return static_cast<uint16_t>(
            sign | static_cast<uint32_t>(std::nearbyint(std::fabs(value) * 16777216.0f)));
    // Adds just under half of the 13 bits to be dropped, plus one if the last kept bit is odd. A
    // tie therefore carries only from an odd value, which makes it even. A carry out of the
    // mantissa correctly raises the exponent.
    const uint32_t rounded = magnitude + 0xfffu + ((magnitude >> 13) & 1u);
    return static_cast<uint16_t>(sign | ((rounded - 0x38000000u) >> 13));
}

void dequantize(GgmlType type, const std::byte* source, float* target, int64_t count) {
    switch (type) {
    case GgmlType::F32:
        std::memcpy(target, source, static_cast<size_t>(count) * sizeof(float));
        return;
    case GgmlType::F16: {
        const auto& table = halfTable();
        for (int64_t i = 0; i < count; ++i)
            target[i] = table[readHalf(source + 2 * i)];
        return;
    }
    default:
        break;
    }
    const int64_t bytes = blockBytes(type);
    for (int64_t block = 0; block < count / QuantBlock; ++block) {
        const std::byte* p = source + block * bytes;
        float* out = target + block * QuantBlock;
        switch (type) {
        case GgmlType::Q8_0:
            dequantizeQ8_0(p, out);
            break;
        case GgmlType::Q5_0:
            // Subtracting 16 maps the stored 0 to 31 onto -16 to 15; Q5_1 keeps 0 to 31 and shifts
            // by its offset instead.
            dequantizeQ5(p + 2, p + 6, halfToFloat(readHalf(p)), 0.0f, 16, out);
            break;
        case GgmlType::Q5_1:
            dequantizeQ5(p + 4, p + 8, halfToFloat(readHalf(p)), halfToFloat(readHalf(p + 2)), 0,
                         out);
            break;
        default:
            break;
        }
    }
}

} // namespace Ggml
