#include "whisper/WhisperQuantizedKernels.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace {

constexpr int BlockValues = 32;
// Rows of x that share one expansion of each weight block.
constexpr int RowGroup = 4;
// Bytes ahead of the block in use that the products ask the memory for: the weights stream
// through once per token, faster than the hardware's own prefetching fetches them.
constexpr int PrefetchDistance = 2048;

uint16_t blockHalf(const std::byte* p) {
    uint16_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}

uint32_t blockFifthBits(const std::byte* p) {
    uint32_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Where the parts of a block lie: a q5 block keeps the low four bits of its values in 16 bytes
// (the first half of the block in the low nibbles) and their fifth bits in a 32-bit word; q5_0
// values are centred on 16, q5_1 values have an offset of their own; q8_0 keeps 32 signed bytes.
template <GgmlType Type> struct BlockLayout;

template <> struct BlockLayout<GgmlType::Q5_0> {
    static constexpr size_t Bytes = 22;
    static constexpr size_t FifthBits = 2;
    static constexpr size_t Values = 6;
    static constexpr bool HasOffset = false;
};

template <> struct BlockLayout<GgmlType::Q5_1> {
    static constexpr size_t Bytes = 24;
    static constexpr size_t FifthBits = 4;
    static constexpr size_t Values = 8;
    static constexpr bool HasOffset = true;
};

template <> struct BlockLayout<GgmlType::Q8_0> {
    static constexpr size_t Bytes = 34;
    static constexpr size_t Values = 2;
    static constexpr bool HasOffset = false;
};

// ---- AVX2 ------------------------------------------------------------------------------------

__attribute__((target("avx2,fma,f16c"))) float quantizedSum256(__m256 sum) {
    __m128 half = _mm_add_ps(_mm256_castps256_ps128(sum), _mm256_extractf128_ps(sum, 1));
    half = _mm_add_ps(half, _mm_movehl_ps(half, half));
    half = _mm_add_ss(half, _mm_movehdup_ps(half));
    return _mm_cvtss_f32(half);
}

// The 32 values of a block as signed bytes, the first 16 in `low`, the last 16 in `high`.
template <GgmlType Type>
__attribute__((target("avx2,fma,f16c"))) void blockBytesAvx2(const std::byte* block, __m128i& low,
                                                             __m128i& high) {
    using Layout = BlockLayout<Type>;
    if constexpr (Type == GgmlType::Q8_0) {
        low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + Layout::Values));
        high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + Layout::Values + 16));
    } else {
        // Byte k of each half gets bit k of its 16 fifth bits, then becomes 0x10 or 0.
        const __m128i bits =
            _mm_set1_epi32(static_cast<int>(blockFifthBits(block + Layout::FifthBits)));
        const __m128i select = _mm_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
        const __m128i fifth = _mm_set1_epi8(0x10);
        const __m128i spreadLow =
            _mm_shuffle_epi8(bits, _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1));
        const __m128i spreadHigh =
            _mm_shuffle_epi8(bits, _mm_setr_epi8(2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
        const __m128i fifthLow =
            _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(spreadLow, select), select), fifth);
        const __m128i fifthHigh =
            _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(spreadHigh, select), select), fifth);
        const __m128i packed =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + Layout::Values));
        const __m128i nibble = _mm_set1_epi8(0x0f);
        low = _mm_or_si128(_mm_and_si128(packed, nibble), fifthLow);
        high = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(packed, 4), nibble), fifthHigh);
        if constexpr (Type == GgmlType::Q5_0) {
            low = _mm_sub_epi8(low, fifth);
            high = _mm_sub_epi8(high, fifth);
        }
    }
}

template <GgmlType Type, int Rows>
__attribute__((target("avx2,fma,f16c"))) void productsAvx2(const std::byte* weights, int blocks,
                                                           const float* x, size_t ldx, float* out,
                                                           size_t outStride) {
    using Layout = BlockLayout<Type>;
    __m256 sums[Rows];
    for (__m256& sum : sums)
        sum = _mm256_setzero_ps();
    for (int b = 0; b < blocks; ++b) {
        const std::byte* block = weights + static_cast<size_t>(b) * Layout::Bytes;
        __m128i low;
        __m128i high;
        _mm_prefetch(reinterpret_cast<const char*>(block) + PrefetchDistance, _MM_HINT_T0);
        blockBytesAvx2<Type>(block, low, high);
        const __m256 v0 = _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(low));
        const __m256 v1 = _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(_mm_unpackhi_epi64(low, low)));
        const __m256 v2 = _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(high));
        const __m256 v3 = _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(_mm_unpackhi_epi64(high, high)));
        const __m256 scale = _mm256_set1_ps(_cvtsh_ss(blockHalf(block)));
        for (int r = 0; r < Rows; ++r) {
            const float* input = x + r * ldx + static_cast<size_t>(b) * BlockValues;
            const __m256 x0 = _mm256_loadu_ps(input);
            const __m256 x1 = _mm256_loadu_ps(input + 8);
            const __m256 x2 = _mm256_loadu_ps(input + 16);
            const __m256 x3 = _mm256_loadu_ps(input + 24);
            __m256 partial = _mm256_mul_ps(v0, x0);
            partial = _mm256_fmadd_ps(v1, x1, partial);
            partial = _mm256_fmadd_ps(v2, x2, partial);
            partial = _mm256_fmadd_ps(v3, x3, partial);
            sums[r] = _mm256_fmadd_ps(scale, partial, sums[r]);
            if constexpr (Layout::HasOffset) {
                const __m256 offset = _mm256_set1_ps(_cvtsh_ss(blockHalf(block + 2)));
                const __m256 inputs = _mm256_add_ps(_mm256_add_ps(x0, x1), _mm256_add_ps(x2, x3));
                sums[r] = _mm256_fmadd_ps(offset, inputs, sums[r]);
            }
        }
    }
    for (int r = 0; r < Rows; ++r)
        out[r * outStride] = quantizedSum256(sums[r]);
}

// ---- AVX-512 ---------------------------------------------------------------------------------

__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma,f16c"))) float
quantizedSum512(__m512 sum) {
    const __m512d lanes = _mm512_castps_pd(sum);
    const __m256 low = _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xff, lanes, 0));
    const __m256 high = _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xff, lanes, 1));
    return quantizedSum256(_mm256_add_ps(low, high));
}

// The unmasked conversions leave lanes "undefined", which GCC 12 takes for uninitialised values.
__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma,f16c"))) __m512
blockFloats512(__m128i bytes) {
    return _mm512_maskz_cvtepi32_ps(0xffff, _mm512_maskz_cvtepi8_epi32(0xffff, bytes));
}

template <GgmlType Type>
__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma,f16c"))) void
blockBytesAvx512(const std::byte* block, __m128i& low, __m128i& high) {
    using Layout = BlockLayout<Type>;
    if constexpr (Type == GgmlType::Q8_0) {
        low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + Layout::Values));
        high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + Layout::Values + 16));
    } else {
        const uint32_t bits = blockFifthBits(block + Layout::FifthBits);
        const __m128i packed =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + Layout::Values));
        const __m128i nibble = _mm_set1_epi8(0x0f);
        // A set fifth bit adds 16; q5_0 values are centred by taking 16 where it is clear.
        constexpr char Fifth = Type == GgmlType::Q5_0 ? -16 : 0x10;
        const auto lowBits = static_cast<__mmask16>(Type == GgmlType::Q5_0 ? ~bits : bits);
        const auto highBits =
            static_cast<__mmask16>(Type == GgmlType::Q5_0 ? ~bits >> 16 : bits >> 16);
        low = _mm_or_si128(_mm_and_si128(packed, nibble), _mm_maskz_set1_epi8(lowBits, Fifth));
        high = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(packed, 4), nibble),
                            _mm_maskz_set1_epi8(highBits, Fifth));
    }
}

template <GgmlType Type, int Rows>
__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma,f16c"))) void
productsAvx512(const std::byte* weights, int blocks, const float* x, size_t ldx, float* out,
               size_t outStride) {
    using Layout = BlockLayout<Type>;
    __m512 sums[Rows];
    for (__m512& sum : sums)
        sum = _mm512_setzero_ps();
    for (int b = 0; b < blocks; ++b) {
        const std::byte* block = weights + static_cast<size_t>(b) * Layout::Bytes;
        __m128i low;
        __m128i high;
        _mm_prefetch(reinterpret_cast<const char*>(block) + PrefetchDistance, _MM_HINT_T0);
        blockBytesAvx512<Type>(block, low, high);
        const __m512 v0 = blockFloats512(low);
        const __m512 v1 = blockFloats512(high);
        const __m512 scale = _mm512_set1_ps(_cvtsh_ss(blockHalf(block)));
        for (int r = 0; r < Rows; ++r) {
            const float* input = x + r * ldx + static_cast<size_t>(b) * BlockValues;
            const __m512 x0 = _mm512_loadu_ps(input);
            const __m512 x1 = _mm512_loadu_ps(input + 16);
            const __m512 partial = _mm512_fmadd_ps(v1, x1, _mm512_mul_ps(v0, x0));
            sums[r] = _mm512_fmadd_ps(scale, partial, sums[r]);
            if constexpr (Layout::HasOffset) {
                const __m512 offset = _mm512_set1_ps(_cvtsh_ss(blockHalf(block + 2)));
                sums[r] = _mm512_fmadd_ps(offset, _mm512_add_ps(x0, x1), sums[r]);
            }
        }
    }
    for (int r = 0; r < Rows; ++r)
        out[r * outStride] = quantizedSum512(sums[r]);
}

template <GgmlType Type>
__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma,f16c"))) void
dequantizeAvx512(const std::byte* weights, int blocks, float* out) {
    using Layout = BlockLayout<Type>;
    for (int b = 0; b < blocks; ++b) {
        const std::byte* block = weights + static_cast<size_t>(b) * Layout::Bytes;
        __m128i low;
        __m128i high;
        blockBytesAvx512<Type>(block, low, high);
        const __m512 scale = _mm512_set1_ps(_cvtsh_ss(blockHalf(block)));
        __m512 v0 = _mm512_mul_ps(blockFloats512(low), scale);
        __m512 v1 = _mm512_mul_ps(blockFloats512(high), scale);
        if constexpr (Layout::HasOffset) {
            const __m512 offset = _mm512_set1_ps(_cvtsh_ss(blockHalf(block + 2)));
            v0 = _mm512_add_ps(v0, offset);
            v1 = _mm512_add_ps(v1, offset);
        }
        float* target = out + static_cast<size_t>(b) * BlockValues;
        _mm512_storeu_ps(target, v0);
        _mm512_storeu_ps(target + 16, v1);
    }
}

template <GgmlType Type>
__attribute__((target("avx2,fma,f16c"))) void dequantizeAvx2(const std::byte* weights, int blocks,
                                                             float* out) {
    using Layout = BlockLayout<Type>;
    for (int b = 0; b < blocks; ++b) {
        const std::byte* block = weights + static_cast<size_t>(b) * Layout::Bytes;
        __m128i low;
        __m128i high;
        blockBytesAvx2<Type>(block, low, high);
        const __m256 scale = _mm256_set1_ps(_cvtsh_ss(blockHalf(block)));
        const __m256 offset = Layout::HasOffset ? _mm256_set1_ps(_cvtsh_ss(blockHalf(block + 2)))
                                                : _mm256_setzero_ps();
        const __m128i parts[] = {low, _mm_unpackhi_epi64(low, low), high,
                                 _mm_unpackhi_epi64(high, high)};
        float* target = out + static_cast<size_t>(b) * BlockValues;
        for (int p = 0; p < 4; ++p) {
            __m256 v = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(parts[p])), scale);
            if constexpr (Layout::HasOffset)
                v = _mm256_add_ps(v, offset);
            _mm256_storeu_ps(target + 8 * p, v);
        }
    }
}

// ---- Plain -----------------------------------------------------------------------------------

// Blocks dequantised at a time by the plain version.
constexpr int PlainBlocks = 8;

template <GgmlType Type, int Rows>
void productsPlain(const std::byte* weights, int blocks, const float* x, size_t ldx, float* out,
                   size_t outStride) {
    std::array<float, Rows> sums{};
    std::array<float, PlainBlocks * BlockValues> values{};
    for (int b = 0; b < blocks; b += PlainBlocks) {
        const int count = std::min(PlainBlocks, blocks - b) * BlockValues;
        Ggml::dequantize(Type, weights + static_cast<size_t>(b) * BlockLayout<Type>::Bytes,
                         values.data(), count);
        for (int r = 0; r < Rows; ++r) {
            const float* input = x + r * ldx + static_cast<size_t>(b) * BlockValues;
            float sum = 0.0f;
            for (int j = 0; j < count; ++j)
                sum += values[j] * input[j];
            sums[r] += sum;
        }
    }
    for (int r = 0; r < Rows; ++r)
        out[r * outStride] = sums[r];
}

using WhisperQuantizedKernels::Instructions;

template <GgmlType Type, int Rows>
void productsOf(Instructions instructions, const std::byte* weights, int blocks, const float* x,
                size_t ldx, float* out, size_t outStride) {
    switch (instructions) {
    case Instructions::Avx512:
        productsAvx512<Type, Rows>(weights, blocks, x, ldx, out, outStride);
        return;
    case Instructions::Avx2:
        productsAvx2<Type, Rows>(weights, blocks, x, ldx, out, outStride);
        return;
    case Instructions::Plain:
        productsPlain<Type, Rows>(weights, blocks, x, ldx, out, outStride);
        return;
    }
}

template <GgmlType Type>
void productsOfType(Instructions instructions, const std::byte* weights, int blocks, const float* x,
                    size_t ldx, int n, float* out, size_t outStride) {
    for (int first = 0; first < n; first += RowGroup) {
        const float* rows = x + static_cast<size_t>(first) * ldx;
        float* target = out + static_cast<size_t>(first) * outStride;
        switch (std::min(RowGroup, n - first)) {
        case 1:
            productsOf<Type, 1>(instructions, weights, blocks, rows, ldx, target, outStride);
            break;
        case 2:
            productsOf<Type, 2>(instructions, weights, blocks, rows, ldx, target, outStride);
            break;
        case 3:
            productsOf<Type, 3>(instructions, weights, blocks, rows, ldx, target, outStride);
            break;
        default:
            productsOf<Type, 4>(instructions, weights, blocks, rows, ldx, target, outStride);
            break;
        }
    }
}

} // namespace

namespace WhisperQuantizedKernels {

bool handles(GgmlType type) {
    return type == GgmlType::Q5_0 || type == GgmlType::Q5_1 || type == GgmlType::Q8_0;
}

template <GgmlType Type> void dequantizeOfType(const std::byte* weights, int blocks, float* out) {
    switch (WhisperCpu::instructions()) {
    case Instructions::Avx512:
        dequantizeAvx512<Type>(weights, blocks, out);
        return;
    case Instructions::Avx2:
        dequantizeAvx2<Type>(weights, blocks, out);
        return;
    case Instructions::Plain:
        Ggml::dequantize(Type, weights, out, static_cast<int64_t>(blocks) * BlockValues);
        return;
    }
}

void products(GgmlType type, const std::byte* weights, int count, const float* x, size_t ldx, int n,
              float* out, size_t outStride) {
    products(WhisperCpu::instructions(), type, weights, count, x, ldx, n, out, outStride);
}

void products(Instructions instructions, GgmlType type, const std::byte* weights, int count,
              const float* x, size_t ldx, int n, float* out, size_t outStride) {
    const int blocks = count / BlockValues;
    switch (type) {
    case GgmlType::Q5_0:
        productsOfType<GgmlType::Q5_0>(instructions, weights, blocks, x, ldx, n, out, outStride);
        return;
    case GgmlType::Q5_1:
        productsOfType<GgmlType::Q5_1>(instructions, weights, blocks, x, ldx, n, out, outStride);
        return;
    case GgmlType::Q8_0:
        productsOfType<GgmlType::Q8_0>(instructions, weights, blocks, x, ldx, n, out, outStride);
        return;
    default:
        return;
    }
}

void dequantize(GgmlType type, const std::byte* weights, int count, float* out) {
    const int blocks = count / BlockValues;
    switch (type) {
    case GgmlType::Q5_0:
        dequantizeOfType<GgmlType::Q5_0>(weights, blocks, out);
        return;
    case GgmlType::Q5_1:
        dequantizeOfType<GgmlType::Q5_1>(weights, blocks, out);
        return;
    case GgmlType::Q8_0:
        dequantizeOfType<GgmlType::Q8_0>(weights, blocks, out);
        return;
    default:
        Ggml::dequantize(type, weights, out, count);
        return;
    }
}

} // namespace WhisperQuantizedKernels
