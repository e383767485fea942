#include "whisper/WhisperQuantizedKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <limits>
#include <utility>

namespace {

constexpr int BlockValues = 32;
// Rows of x that share one expansion of each weight block.
constexpr int RowGroup = 4;
// Bytes ahead of the block in use that the products ask the memory for: the weights stream
// through once per token, faster than the hardware's own prefetching fetches them.
constexpr int PrefetchDistance = 2048;
// The same for the products of rows arranged side by side, which read their weights faster: at
// 2 threads, where each core has to keep more lines in flight for its share of the memory's rate,
// a decoded token was 2.5 % faster with 4096 bytes for the AVX512-VNNI groups (two streams) and
// 4 to 6 % with 6144 for the AVX2 ones (one stream) than with 2048; farther was slower at 8
// threads (large-v3-turbo, Zen 5).
constexpr int GroupPrefetchDistanceVnni = 4096;
constexpr int GroupPrefetchDistanceAvx2 = 6144;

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

// A run of eight q5_0 blocks as arrange() lays it out, in the bytes of the eight blocks: their
// f16 scales; their fifth bits as 32 bytes, bit b of byte j set where value j of block b has a
// clear fifth bit; then for each pair of blocks 32 bytes of low bits, value j of the pair's first
// block in the low four bits of byte j and of its second block in the high four. Value j of a
// block sits in byte runByte(j): bytes 8 to 15 and 16 to 23 trade places, so that unpacking the
// 32 bytes into the high bytes of 16-bit words, which works within 128-bit lanes, gives values
// 0 to 15 and 16 to 31 in order. A block's values then come out as signed bytes, 32 at a time: a
// mask (or a shift and a mask) for the low bits, and a shift, a mask and a subtraction of 16 for
// the fifth bits; the scales convert eight at a time.
struct RunLayout {
    static constexpr int Blocks = 8;
    static constexpr size_t Bytes = Blocks * BlockLayout<GgmlType::Q5_0>::Bytes;
    static constexpr size_t FifthBits = 2 * Blocks;
    static constexpr size_t LowBits = FifthBits + 32;
};

// The byte of a run's 32 that holds value j of a block: j with bits 3 and 4 traded.
constexpr int runByte(int j) {
    return (j & ~0x18) | ((j & 0x08) << 1) | ((j & 0x10) >> 1);
}

// ---- AVX2 ------------------------------------------------------------------------------------

__attribute__((target("avx2,fma,f16c"))) float quantizedSum256(__m256 sum) {
    __m128 half = _mm_add_ps(_mm256_castps256_ps128(sum), _mm256_extractf128_ps(sum, 1));
    half = _mm_add_ps(half, _mm_movehl_ps(half, half));
    half = _mm_add_ss(half, _mm_movehdup_ps(half));
    return _mm_cvtss_f32(half);
}

// The 32 values of a block as 16-bit integers, the first 16 in `low`, the last 16 in `high`.
template <GgmlType Type>
__attribute__((target("avx2,fma,f16c"))) void blockWordsAvx2(const std::byte* block, __m256i& low,
                                                             __m256i& high) {
    using Layout = BlockLayout<Type>;
    if constexpr (Type == GgmlType::Q8_0) {
        low = _mm256_cvtepi8_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + Layout::Values)));
        high = _mm256_cvtepi8_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + Layout::Values + 16)));
    } else {
        // Word k of each half is all ones where fifth bit k of that half is set.
        const __m256i select =
            _mm256_setr_epi16(0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080,
                              0x0100, 0x0200, 0x0400, 0x0800, 0x1000, 0x2000, 0x4000, -0x8000);
        const __m256i lowBits =
            _mm256_set1_epi16(static_cast<int16_t>(blockHalf(block + Layout::FifthBits)));
        const __m256i highBits =
            _mm256_set1_epi16(static_cast<int16_t>(blockHalf(block + Layout::FifthBits + 2)));
        const __m256i lowSet = _mm256_cmpeq_epi16(_mm256_and_si256(lowBits, select), select);
        const __m256i highSet = _mm256_cmpeq_epi16(_mm256_and_si256(highBits, select), select);
        const __m256i packed = _mm256_cvtepu8_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + Layout::Values)));
        low = _mm256_and_si256(packed, _mm256_set1_epi16(0x0f));
        high = _mm256_srli_epi16(packed, 4);
        if constexpr (Type == GgmlType::Q5_0) {
            // Centred on 16: a clear fifth bit takes 16 off the low four bits.
            const __m256i centre = _mm256_set1_epi16(-16);
            low = _mm256_add_epi16(low, _mm256_andnot_si256(lowSet, centre));
            high = _mm256_add_epi16(high, _mm256_andnot_si256(highSet, centre));
        } else {
            const __m256i fifth = _mm256_set1_epi16(16);
            low = _mm256_or_si256(low, _mm256_and_si256(lowSet, fifth));
            high = _mm256_or_si256(high, _mm256_and_si256(highSet, fifth));
        }
    }
}

// Steps per unit of a block of x whose largest magnitude is `magnitude`; below 1e-34 or so the
// quotient would overflow to infinity, which makes zeros NaN, so the steps stay within what a
// float holds.
float inputSteps(float magnitude) {
    return magnitude > 0.0f
               ? std::min(static_cast<float>(WhisperQuantizedKernels::InputSteps) / magnitude,
                          std::numeric_limits<float>::max())
               : 0.0f;
}

// One block of 32 values of x as 16-bit integers, its scale and its sum.
__attribute__((target("avx2,fma,f16c"))) void inputBlockAvx2(const float* x, int16_t* integers,
                                                             float& scale, float& sum) {
    const __m256 values[] = {_mm256_loadu_ps(x), _mm256_loadu_ps(x + 8), _mm256_loadu_ps(x + 16),
                             _mm256_loadu_ps(x + 24)};
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256 largest = _mm256_max_ps(
        _mm256_max_ps(_mm256_andnot_ps(sign, values[0]), _mm256_andnot_ps(sign, values[1])),
        _mm256_max_ps(_mm256_andnot_ps(sign, values[2]), _mm256_andnot_ps(sign, values[3])));
    __m128 half = _mm_max_ps(_mm256_castps256_ps128(largest), _mm256_extractf128_ps(largest, 1));
    half = _mm_max_ps(half, _mm_movehl_ps(half, half));
    half = _mm_max_ss(half, _mm_movehdup_ps(half));
    const float magnitude = _mm_cvtss_f32(half);
    const float steps = inputSteps(magnitude);
    scale = steps > 0.0f ? 1.0f / steps : 0.0f;
    sum = quantizedSum256(
        _mm256_add_ps(_mm256_add_ps(values[0], values[1]), _mm256_add_ps(values[2], values[3])));
    const __m256 inverse = _mm256_set1_ps(steps);
    __m256i rounded[4];
    for (int p = 0; p < 4; ++p)
        rounded[p] = _mm256_cvtps_epi32(_mm256_mul_ps(values[p], inverse));
    // Packing works within 128-bit lanes; the permutation puts the values back in order.
    for (int p = 0; p < 2; ++p) {
        const __m256i packed =
            _mm256_permute4x64_epi64(_mm256_packs_epi32(rounded[2 * p], rounded[2 * p + 1]), 0xd8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(integers + 16 * p), packed);
    }
}

// x as the AVX2 and the AVX-512 products both take it, so that their block products agree.
__attribute__((target("avx2,fma,f16c"))) void
prepareAvx2(const float* x, size_t ldx, int n, int count,
            WhisperQuantizedKernels::Activations& in) {
    const int blocks = count / BlockValues;
    in.integers.resize(static_cast<size_t>(n) * count);
    in.scales.resize(static_cast<size_t>(n) * blocks);
    in.sums.resize(static_cast<size_t>(n) * blocks);
    for (int r = 0; r < n; ++r) {
        for (int b = 0; b < blocks; ++b) {
            const size_t at = static_cast<size_t>(r) * blocks + b;
            inputBlockAvx2(x + r * ldx + static_cast<size_t>(b) * BlockValues,
                           in.integers.data() + at * BlockValues, in.scales[at], in.sums[at]);
        }
    }
}

// Adds the products of blocks [first, last) of the row at `weights` (which starts at block
// `first`) with rows [firstRow, firstRow + Rows) of x to `sums` and `offsets`.
// The loops over the rows of x are unrolled here and in the other kernels with sums per row:
// left as loops, GCC keeps the sums in memory, and each multiply-add waits on the store of the
// one before it.
template <GgmlType Type, int Rows>
__attribute__((target("avx2,fma,f16c"))) void
blockProductsAvx2(const std::byte* weights, const WhisperQuantizedKernels::Activations& x,
                  int firstRow, int first, int last, __m256 (&sums)[Rows], float (&offsets)[Rows]) {
    using Layout = BlockLayout<Type>;
    const int blocks = x.count / BlockValues;
    for (int b = first; b < last; ++b) {
        const std::byte* block = weights + static_cast<size_t>(b - first) * Layout::Bytes;
        _mm_prefetch(reinterpret_cast<const char*>(block) + PrefetchDistance, _MM_HINT_T0);
        __m256i low;
        __m256i high;
        blockWordsAvx2<Type>(block, low, high);
        const __m256 scale = _mm256_set1_ps(_cvtsh_ss(blockHalf(block)));
        const float offset = Layout::HasOffset ? _cvtsh_ss(blockHalf(block + 2)) : 0.0f;
#pragma GCC unroll 4
        for (int r = 0; r < Rows; ++r) {
            const size_t at = static_cast<size_t>(firstRow + r) * blocks + b;
            const int16_t* input = x.integers.data() + at * BlockValues;
            const __m256i dot = _mm256_add_epi32(
                _mm256_madd_epi16(low, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(input))),
                _mm256_madd_epi16(
                    high, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(input + 16))));
            const __m256 blockScale = _mm256_mul_ps(scale, _mm256_broadcast_ss(&x.scales[at]));
            sums[r] = _mm256_fmadd_ps(_mm256_cvtepi32_ps(dot), blockScale, sums[r]);
            if constexpr (Layout::HasOffset)
                offsets[r] += offset * x.sums[at];
        }
    }
}

template <GgmlType Type, int Rows>
__attribute__((target("avx2,fma,f16c"))) void
productsAvx2(const std::byte* weights, const WhisperQuantizedKernels::Activations& x, int firstRow,
             float* out, size_t outStride) {
    __m256 sums[Rows];
    float offsets[Rows];
    for (int r = 0; r < Rows; ++r) {
        sums[r] = _mm256_setzero_ps();
        offsets[r] = 0.0f;
    }
    blockProductsAvx2<Type, Rows>(weights, x, firstRow, 0, x.count / BlockValues, sums, offsets);
    for (int r = 0; r < Rows; ++r)
        out[r * outStride] = quantizedSum256(sums[r]) + offsets[r];
}

// The 32 values of block B of a run as bytes, from the run's clear fifth bits.
template <int B>
__attribute__((target("avx2,fma,f16c"), always_inline)) inline __m256i
runBlockBytesAvx2(const std::byte* run, __m256i clearBits) {
    const __m256i lowBits = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
        run + RunLayout::LowBits + 32 * static_cast<size_t>(B / 2)));
    const __m256i nibble = _mm256_set1_epi8(0x0f);
    const __m256i low = B % 2 == 0 ? _mm256_and_si256(lowBits, nibble)
                                   : _mm256_and_si256(_mm256_srli_epi16(lowBits, 4), nibble);
    // Bit B of each byte, moved to bit 4: 16 to take off. The shifts move 16-bit words, whose
    // other byte's bits land elsewhere and fall to the mask.
    __m256i moved = clearBits;
    if constexpr (B < 4)
        moved = _mm256_slli_epi16(clearBits, 4 - B);
    else if constexpr (B > 4)
        moved = _mm256_srli_epi16(clearBits, B - 4);
    return _mm256_sub_epi8(low, _mm256_and_si256(moved, _mm256_set1_epi8(0x10)));
}

// The 32 values of a block from runBlockBytesAvx2(), times 256, as 16-bit words in order: the
// first 16 in `low`, the last 16 in `high`.
__attribute__((target("avx2,fma,f16c"), always_inline)) inline void
runBlockWordsAvx2(__m256i values, __m256i& low, __m256i& high) {
    low = _mm256_unpacklo_epi8(_mm256_setzero_si256(), values);
    high = _mm256_unpackhi_epi8(_mm256_setzero_si256(), values);
}

// Products of one row's values with the rows of x: `inputs[r]` is row r's integers of the run,
// `scales[r]` its eight block scales times the weights'. A single row keeps two sums, so that
// the blocks' multiply-adds do not wait for each other.
template <int Rows> constexpr int RunChains = Rows == 1 ? 2 : 1;

template <int Rows, int B>
__attribute__((target("avx2,fma,f16c"), always_inline)) inline void
runBlockAvx2(const std::byte* run, __m256i clearBits, const int16_t* const (&inputs)[Rows],
             const float (&scales)[Rows][RunLayout::Blocks],
             __m256 (&sums)[Rows][RunChains<Rows>]) {
    __m256i low;
    __m256i high;
    runBlockWordsAvx2(runBlockBytesAvx2<B>(run, clearBits), low, high);
#pragma GCC unroll 4
    for (int r = 0; r < Rows; ++r) {
        // Each 32-bit sum is 256 times four products of at most 16 · 32767: below 2^31, and
        // with 21 bits of value, exact as a float.
        const int16_t* input = inputs[r] + B * BlockValues;
        const __m256i dot = _mm256_add_epi32(
            _mm256_madd_epi16(low, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(input))),
            _mm256_madd_epi16(high,
                              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(input + 16))));
        __m256& sum = sums[r][B % RunChains<Rows>];
        sum = _mm256_fmadd_ps(_mm256_cvtepi32_ps(dot), _mm256_broadcast_ss(&scales[r][B]), sum);
    }
}

template <int Rows, int... B>
__attribute__((target("avx2,fma,f16c"), always_inline)) inline void
runAvx2(const std::byte* run, const int16_t* const (&inputs)[Rows],
        const float (&scales)[Rows][RunLayout::Blocks], __m256 (&sums)[Rows][RunChains<Rows>],
        std::integer_sequence<int, B...> /*blocks*/) {
    const __m256i clearBits =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(run + RunLayout::FifthBits));
    (runBlockAvx2<Rows, B>(run, clearBits, inputs, scales, sums), ...);
}

// The products of Rows arranged rows from the chains of their runs' sums and the blocks after the
// last run.
template <int Rows>
__attribute__((target("avx2,fma,f16c"), always_inline)) inline void
arrangedRowSumsAvx2(const std::byte* weights, const WhisperQuantizedKernels::Activations& x,
                    int firstRow, const __m256 (&sums)[Rows][RunChains<Rows>], float* out,
                    size_t outStride) {
    const int blocks = x.count / BlockValues;
    const int runs = blocks / RunLayout::Blocks;
    __m256 tail[Rows];
    float offsets[Rows];
    for (int r = 0; r < Rows; ++r) {
        tail[r] = _mm256_setzero_ps();
        offsets[r] = 0.0f;
    }
    if (runs * RunLayout::Blocks < blocks)
        blockProductsAvx2<GgmlType::Q5_0, Rows>(
            weights + static_cast<size_t>(runs) * RunLayout::Bytes, x, firstRow,
            runs * RunLayout::Blocks, blocks, tail, offsets);
    // The runs' words held the values times 256.
    for (int r = 0; r < Rows; ++r) {
        __m256 sum = sums[r][0];
        for (int c = 1; c < RunChains<Rows>; ++c)
            sum = _mm256_add_ps(sum, sums[r][c]);
        out[r * outStride] = quantizedSum256(sum) * (1.0f / 256) + quantizedSum256(tail[r]);
    }
}

template <int Rows>
__attribute__((target("avx2,fma,f16c"), always_inline)) inline void
arrangedRowAvx2(const std::byte* weights, const WhisperQuantizedKernels::Activations& x,
                int firstRow, float* out, size_t outStride) {
    const int blocks = x.count / BlockValues;
    const int runs = blocks / RunLayout::Blocks;
    __m256 sums[Rows][RunChains<Rows>];
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < RunChains<Rows>; ++c)
            sums[r][c] = _mm256_setzero_ps();
    for (int run = 0; run < runs; ++run) {
        const std::byte* at = weights + static_cast<size_t>(run) * RunLayout::Bytes;
        for (int line = 0; line < 3; ++line)
            _mm_prefetch(reinterpret_cast<const char*>(at) + PrefetchDistance + 64 * line,
                         _MM_HINT_T0);
        const __m256 weightScales =
            _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
        alignas(32) float scales[Rows][RunLayout::Blocks];
        const int16_t* inputs[Rows];
        for (int r = 0; r < Rows; ++r) {
            const size_t block =
                static_cast<size_t>(firstRow + r) * blocks + run * RunLayout::Blocks;
            _mm256_store_ps(scales[r],
                            _mm256_mul_ps(weightScales, _mm256_loadu_ps(&x.scales[block])));
            inputs[r] = x.integers.data() + block * BlockValues;
        }
        runAvx2<Rows>(at, inputs, scales, sums,
                      std::make_integer_sequence<int, RunLayout::Blocks>());
    }
    arrangedRowSumsAvx2<Rows>(weights, x, firstRow, sums, out, outStride);
}

// Block B of a run of one of two weight rows whose products with one row of x go side by side;
// its sums go in two chains as arrangedRowAvx2<1>'s do, so a row's product is the same either
// way.
template <int B>
__attribute__((target("avx2,fma,f16c"), always_inline)) inline void
runBlockOfPairAvx2(const std::byte* run, __m256i clearBits, __m256i inputLow, __m256i inputHigh,
                   const float* scales, __m256 (&sums)[2]) {
    __m256i low;
    __m256i high;
    runBlockWordsAvx2(runBlockBytesAvx2<B>(run, clearBits), low, high);
    const __m256i dot =
        _mm256_add_epi32(_mm256_madd_epi16(low, inputLow), _mm256_madd_epi16(high, inputHigh));
    sums[B % 2] =
        _mm256_fmadd_ps(_mm256_cvtepi32_ps(dot), _mm256_broadcast_ss(scales + B), sums[B % 2]);
}

// Block B of a run of both rows, which share x's integers.
template <int B>
__attribute__((target("avx2,fma,f16c"), always_inline)) inline void
runBlockPairAvx2(const std::byte* first, const std::byte* second, __m256i firstClearBits,
                 __m256i secondClearBits, const int16_t* input, const float* firstScales,
                 const float* secondScales, __m256 (&firstSums)[2], __m256 (&secondSums)[2]) {
    const __m256i inputLow =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(input + B * BlockValues));
    const __m256i inputHigh =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(input + B * BlockValues + 16));
    runBlockOfPairAvx2<B>(first, firstClearBits, inputLow, inputHigh, firstScales, firstSums);
    runBlockOfPairAvx2<B>(second, secondClearBits, inputLow, inputHigh, secondScales, secondSums);
}

template <int... B>
__attribute__((target("avx2,fma,f16c"), always_inline)) inline void
runPairAvx2(const std::byte* first, const std::byte* second, const int16_t* input,
            const float* firstScales, const float* secondScales, __m256 (&firstSums)[2],
            __m256 (&secondSums)[2], std::integer_sequence<int, B...> /*blocks*/) {
    const __m256i firstClearBits =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + RunLayout::FifthBits));
    const __m256i secondClearBits =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second + RunLayout::FifthBits));
    (runBlockPairAvx2<B>(first, second, firstClearBits, secondClearBits, input, firstScales,
                         secondScales, firstSums, secondSums),
     ...);
}

// arrangedRowAvx2<1> for two rows at once, `first` and `second`, which may lie far apart: two
// streams from memory, each with its own prefetches, keep more lines in flight than one.
__attribute__((target("avx2,fma,f16c"))) void
arrangedRowPairAvx2(const std::byte* first, const std::byte* second,
                    const WhisperQuantizedKernels::Activations& x, int firstRow, float* firstOut,
                    float* secondOut) {
    const int blocks = x.count / BlockValues;
    const int runs = blocks / RunLayout::Blocks;
    __m256 firstSums[1][2] = {{_mm256_setzero_ps(), _mm256_setzero_ps()}};
    __m256 secondSums[1][2] = {{_mm256_setzero_ps(), _mm256_setzero_ps()}};
    for (int run = 0; run < runs; ++run) {
        const size_t offset = static_cast<size_t>(run) * RunLayout::Bytes;
        const std::byte* firstRun = first + offset;
        const std::byte* secondRun = second + offset;
        for (int line = 0; line < 3; ++line) {
            _mm_prefetch(reinterpret_cast<const char*>(firstRun) + PrefetchDistance + 64 * line,
                         _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(secondRun) + PrefetchDistance + 64 * line,
                         _MM_HINT_T0);
        }
        const size_t block = static_cast<size_t>(firstRow) * blocks + run * RunLayout::Blocks;
        const __m256 inputScales = _mm256_loadu_ps(&x.scales[block]);
        alignas(32) float firstScales[RunLayout::Blocks];
        alignas(32) float secondScales[RunLayout::Blocks];
        _mm256_store_ps(firstScales, _mm256_mul_ps(_mm256_cvtph_ps(_mm_loadu_si128(
                                                       reinterpret_cast<const __m128i*>(firstRun))),
                                                   inputScales));
        _mm256_store_ps(secondScales,
                        _mm256_mul_ps(_mm256_cvtph_ps(_mm_loadu_si128(
                                          reinterpret_cast<const __m128i*>(secondRun))),
                                      inputScales));
        runPairAvx2(firstRun, secondRun, x.integers.data() + block * BlockValues, firstScales,
                    secondScales, firstSums[0], secondSums[0],
                    std::make_integer_sequence<int, RunLayout::Blocks>());
    }
    arrangedRowSumsAvx2<1>(first, x, firstRow, firstSums, firstOut, 0);
    arrangedRowSumsAvx2<1>(second, x, firstRow, secondSums, secondOut, 0);
}

// The products of `weightRows` arranged rows, back to back at `weights`, in one call: a row's
// products take some 100 ns, which a call and dispatch for each would add to. With one row of x,
// the first and the second half of the rows go side by side, as two streams.
template <int Rows>
__attribute__((target("avx2,fma,f16c"))) void
arrangedProductsAvx2(const std::byte* weights, int weightRows,
                     const WhisperQuantizedKernels::Activations& x, int firstRow, float* out,
                     size_t outStride) {
    const size_t rowBytes =
        static_cast<size_t>(x.count / BlockValues) * BlockLayout<GgmlType::Q5_0>::Bytes;
    int w = 0;
    if constexpr (Rows == 1) {
        const int half = weightRows / 2;
        for (; w < half; ++w)
            arrangedRowPairAvx2(weights + w * rowBytes, weights + (w + half) * rowBytes, x,
                                firstRow, out + w, out + w + half);
        w = 2 * half;
    }
    for (; w < weightRows; ++w)
        arrangedRowAvx2<Rows>(weights + w * rowBytes, x, firstRow, out + w, outStride);
}

// ---- AVX-512 ---------------------------------------------------------------------------------

__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma,f16c"))) float
quantizedSum512(__m512 sum) {
    const __m512d lanes = _mm512_castps_pd(sum);
    const __m256 low = _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xff, lanes, 0));
    const __m256 high = _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xff, lanes, 1));
    return quantizedSum256(_mm256_add_ps(low, high));
}

// The 32 values of a block as 16-bit integers in one register.
template <GgmlType Type>
__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma,f16c"))) __m512i
blockWordsAvx512(const std::byte* block) {
    using Layout = BlockLayout<Type>;
    if constexpr (Type == GgmlType::Q8_0) {
        return _mm512_cvtepi8_epi16(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + Layout::Values)));
    } else {
        // Both halves of the register start from the 16 bytes of low bits; the second half keeps
        // their high nibbles.
        const __m512i packed = _mm512_cvtepu8_epi16(_mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + Layout::Values))));
        const __m512i shifts = _mm512_maskz_set1_epi16(0xffff0000u, 4);
        const __m512i words =
            _mm512_and_si512(_mm512_srlv_epi16(packed, shifts), _mm512_set1_epi16(0x0f));
        const auto fifthBits = static_cast<__mmask32>(blockFifthBits(block + Layout::FifthBits));
        const __m512i fifth = _mm512_set1_epi16(16);
        // q5_0 is centred on 16: a clear fifth bit takes 16 off the low four bits; in q5_1 a set
        // one adds 16.
        if constexpr (Type == GgmlType::Q5_0)
            return _mm512_mask_sub_epi16(words, static_cast<__mmask32>(~fifthBits), words, fifth);
        else
            return _mm512_mask_add_epi16(words, fifthBits, words, fifth);
    }
}

template <GgmlType Type, int Rows>
__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma,f16c"))) void
productsAvx512(const std::byte* weights, const WhisperQuantizedKernels::Activations& x,
               int firstRow, float* out, size_t outStride) {
    using Layout = BlockLayout<Type>;
    const int blocks = x.count / BlockValues;
    __m512 sums[Rows];
    float offsets[Rows];
    for (int r = 0; r < Rows; ++r) {
        sums[r] = _mm512_setzero_ps();
        offsets[r] = 0.0f;
    }
    for (int b = 0; b < blocks; ++b) {
        const std::byte* block = weights + static_cast<size_t>(b) * Layout::Bytes;
        _mm_prefetch(reinterpret_cast<const char*>(block) + PrefetchDistance, _MM_HINT_T0);
        const __m512i values = blockWordsAvx512<Type>(block);
        const float scale = _cvtsh_ss(blockHalf(block));
        const float offset = Layout::HasOffset ? _cvtsh_ss(blockHalf(block + 2)) : 0.0f;
#pragma GCC unroll 4
        for (int r = 0; r < Rows; ++r) {
            const size_t at = static_cast<size_t>(firstRow + r) * blocks + b;
            const __m512i input = _mm512_loadu_si512(x.integers.data() + at * BlockValues);
            const __m512 dot = _mm512_maskz_cvtepi32_ps(0xffff, _mm512_madd_epi16(values, input));
            sums[r] = _mm512_fmadd_ps(dot, _mm512_set1_ps(scale * x.scales[at]), sums[r]);
            if constexpr (Layout::HasOffset)
                offsets[r] += offset * x.sums[at];
        }
    }
    for (int r = 0; r < Rows; ++r)
        out[r * outStride] = quantizedSum512(sums[r]) + offsets[r];
}

// Sixteen 16-bit integers as floats. Masked forms here and for the halves of a block's words:
// the unmasked ones leave lanes "undefined", which GCC 12 takes for uninitialised values.
__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma,f16c"))) __m512
wordsToFloats512(__m256i words) {
    return _mm512_maskz_cvtepi32_ps(0xffff, _mm512_maskz_cvtepi16_epi32(0xffff, words));
}

template <GgmlType Type>
__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma,f16c"))) void
dequantizeAvx512(const std::byte* weights, int blocks, float* out) {
    using Layout = BlockLayout<Type>;
    for (int b = 0; b < blocks; ++b) {
        const std::byte* block = weights + static_cast<size_t>(b) * Layout::Bytes;
        const __m512i values = blockWordsAvx512<Type>(block);
        const __m512 scale = _mm512_set1_ps(_cvtsh_ss(blockHalf(block)));
        __m512 v0 = _mm512_mul_ps(
            wordsToFloats512(_mm512_maskz_extracti64x4_epi64(0xff, values, 0)), scale);
        __m512 v1 = _mm512_mul_ps(
            wordsToFloats512(_mm512_maskz_extracti64x4_epi64(0xff, values, 1)), scale);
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
__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma,f16c"))) void
blockIntegersAvx512(const std::byte* weights, int blocks, int16_t* integers, float* scales) {
    for (int b = 0; b < blocks; ++b) {
        const std::byte* block = weights + static_cast<size_t>(b) * BlockLayout<Type>::Bytes;
        _mm512_storeu_si512(integers + static_cast<size_t>(b) * BlockValues,
                            blockWordsAvx512<Type>(block));
        scales[b] = _cvtsh_ss(blockHalf(block));
    }
}

template <GgmlType Type>
__attribute__((target("avx2,fma,f16c"))) void dequantizeAvx2(const std::byte* weights, int blocks,
                                                             float* out) {
    using Layout = BlockLayout<Type>;
    for (int b = 0; b < blocks; ++b) {
        const std::byte* block = weights + static_cast<size_t>(b) * Layout::Bytes;
        __m256i low;
        __m256i high;
        blockWordsAvx2<Type>(block, low, high);
        const __m256 scale = _mm256_set1_ps(_cvtsh_ss(blockHalf(block)));
        const __m256 offset = Layout::HasOffset ? _mm256_set1_ps(_cvtsh_ss(blockHalf(block + 2)))
                                                : _mm256_setzero_ps();
        const __m128i parts[] = {_mm256_castsi256_si128(low), _mm256_extracti128_si256(low, 1),
                                 _mm256_castsi256_si128(high), _mm256_extracti128_si256(high, 1)};
        float* target = out + static_cast<size_t>(b) * BlockValues;
        for (int p = 0; p < 4; ++p) {
            __m256 v = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(parts[p])), scale);
            if constexpr (Layout::HasOffset)
                v = _mm256_add_ps(v, offset);
            _mm256_storeu_ps(target + 8 * p, v);
        }
    }
}

template <int B>
__attribute__((target("avx2,fma,f16c"), always_inline)) inline void
dequantizeRunBlockAvx2(const std::byte* run, __m256i clearBits, const float* scales, float* out) {
    __m256i words[2];
    runBlockWordsAvx2(runBlockBytesAvx2<B>(run, clearBits), words[0], words[1]);
    const __m256 scale = _mm256_set1_ps(scales[B]);
    float* target = out + B * BlockValues;
    for (int p = 0; p < 4; ++p) {
        const __m256i values = _mm256_srai_epi16(words[p / 2], 8);
        const __m128i part =
            p % 2 == 0 ? _mm256_castsi256_si128(values) : _mm256_extracti128_si256(values, 1);
        _mm256_storeu_ps(target + 8 * p,
                         _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(part)), scale));
    }
}

// One run's values as f32: each block's integers times its scale, as Ggml::dequantize gives them.
template <int... B>
__attribute__((target("avx2,fma,f16c"))) void
dequantizeRunAvx2(const std::byte* run, float* out, std::integer_sequence<int, B...> /*blocks*/) {
    alignas(32) float scales[RunLayout::Blocks];
    _mm256_store_ps(scales,
                    _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(run))));
    const __m256i clearBits =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(run + RunLayout::FifthBits));
    (dequantizeRunBlockAvx2<B>(run, clearBits, scales, out), ...);
}

__attribute__((target("avx2,fma,f16c"))) void dequantizeArrangedAvx2(const std::byte* weights,
                                                                     int blocks, float* out) {
    const int runs = blocks / RunLayout::Blocks;
    for (int run = 0; run < runs; ++run)
        dequantizeRunAvx2(weights + static_cast<size_t>(run) * RunLayout::Bytes,
                          out + static_cast<size_t>(run) * RunLayout::Blocks * BlockValues,
                          std::make_integer_sequence<int, RunLayout::Blocks>());
    const int done = runs * RunLayout::Blocks;
    dequantizeAvx2<GgmlType::Q5_0>(weights + static_cast<size_t>(runs) * RunLayout::Bytes,
                                   blocks - done, out + static_cast<size_t>(done) * BlockValues);
}

// ---- AVX512-VNNI on rows arranged side by side ------------------------------------------------

// Sixteen q5_0 rows as arrange() lays them out for the AVX-512 products (groupBlockVnni() and
// groupBlockAvx512()), in the bytes of the sixteen rows, so that a 32-bit lane of a register is a
// row. Each block of 32 values becomes a unit of
// - four 64-byte lines of low bits: dword r of line L holds row r's bytes 4L to 4L + 3 of the
//   block as the file has them, that is, the low four bits of values 4L to 4L + 3 in its low
//   nibbles and of values 16 + 4L to 19 + 4L in its high ones;
// - eight 64-bit masks of fifth bits: bit 4r + i of mask q is the fifth bit of value 4q + i of
//   row r, where quad q lies in the low nibbles of line q (q < 4) or the high ones of line q - 4;
// - the sixteen rows' f16 scales.
// Units go two by two, the low bits of both, then their masks, then their scales: eleven whole
// lines. A last block of an odd count is a unit alone.
struct GroupLayout {
    static constexpr int Rows = 16;
    static constexpr size_t LowBits = 256;
    static constexpr size_t Masks = 64;
    static constexpr size_t Scales = 32;
    static constexpr size_t Unit = LowBits + Masks + Scales;
    static_assert(Unit == Rows * BlockLayout<GgmlType::Q5_0>::Bytes);

    // Where block b's parts lie in a group of `blocks` blocks.
    static size_t pairStart(int b) { return 2 * Unit * static_cast<size_t>(b / 2); }
    static size_t pairUnits(int b, int blocks) { return b / 2 * 2 + 1 < blocks ? 2 : 1; }
    static size_t lowBits(int b) { return pairStart(b) + LowBits * static_cast<size_t>(b % 2); }
    static size_t masks(int b, int blocks) {
        return pairStart(b) + LowBits * pairUnits(b, blocks) + Masks * static_cast<size_t>(b % 2);
    }
    static size_t scales(int b, int blocks) {
        return pairStart(b) + (LowBits + Masks) * pairUnits(b, blocks) +
               Scales * static_cast<size_t>(b % 2);
    }
};

uint64_t groupMask(const std::byte* p) {
    uint64_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// The 16 rows of `blocks` blocks at `rows` (q5_0 as the file has them) laid out as a group.
void arrangeGroup(const std::byte* rows, int blocks, std::byte* out) {
    using Block = BlockLayout<GgmlType::Q5_0>;
    const size_t rowBytes = static_cast<size_t>(blocks) * Block::Bytes;
    for (int b = 0; b < blocks; ++b) {
        std::byte* lowBits = out + GroupLayout::lowBits(b);
        uint64_t masks[8] = {};
        for (int r = 0; r < GroupLayout::Rows; ++r) {
            const std::byte* block = rows + r * rowBytes + static_cast<size_t>(b) * Block::Bytes;
            std::memcpy(out + GroupLayout::scales(b, blocks) + 2 * r, block, 2);
            for (int line = 0; line < 4; ++line)
                std::memcpy(lowBits + 64 * line + 4 * r, block + Block::Values + 4 * line, 4);
            const uint32_t fifth = blockFifthBits(block + Block::FifthBits);
            for (int q = 0; q < 8; ++q)
                masks[q] |= static_cast<uint64_t>((fifth >> (4 * q)) & 0x0f) << (4 * r);
        }
        std::memcpy(out + GroupLayout::masks(b, blocks), masks, sizeof masks);
    }
}

// Row r of a group of `blocks` blocks at `group` as the file has it, into `out`.
void groupRow(const std::byte* group, int blocks, int r, std::byte* out) {
    using Block = BlockLayout<GgmlType::Q5_0>;
    for (int b = 0; b < blocks; ++b) {
        std::byte* block = out + static_cast<size_t>(b) * Block::Bytes;
        std::memcpy(block, group + GroupLayout::scales(b, blocks) + 2 * r, 2);
        const std::byte* lowBits = group + GroupLayout::lowBits(b);
        for (int line = 0; line < 4; ++line)
            std::memcpy(block + Block::Values + 4 * line, lowBits + 64 * line + 4 * r, 4);
        uint32_t fifth = 0;
        for (int q = 0; q < 8; ++q) {
            const uint64_t mask = groupMask(group + GroupLayout::masks(b, blocks) + 8 * q);
            fifth |= static_cast<uint32_t>((mask >> (4 * r)) & 0x0f) << (4 * q);
        }
        std::memcpy(block + Block::FifthBits, &fifth, sizeof fifth);
    }
}

int32_t inputQuad(const uint8_t* p) {
    int32_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Block b of a group with rows [firstRow, firstRow + Rows) of x, added to `sums`. Each row's
// integer sum is exact: the products of the high bytes are at most 32 · 31 · 128, of the low ones
// 32 · 31 · 255, and the whole, the block's q5_0 values times v, is below 2^24 in magnitude, so
// also exact as a float.
template <int Rows>
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vnni,avx2,fma,f16c"),
               always_inline)) inline void
groupBlockVnni(const std::byte* group, int blocks, int b,
               const WhisperQuantizedKernels::Activations& x, int firstRow, __m512 (&sums)[Rows]) {
    const int rowBlocks = x.count / BlockValues;
    const std::byte* lowBits = group + GroupLayout::lowBits(b);
    const std::byte* masks = group + GroupLayout::masks(b, blocks);
    const __m512i nibble = _mm512_set1_epi8(0x0f);
    const __m512i sixteen = _mm512_set1_epi8(16);
    const uint8_t* inputs[Rows];
    __m512i high[Rows];
    __m512i low[Rows];
#pragma GCC unroll 4
    for (int r = 0; r < Rows; ++r) {
        const size_t at = static_cast<size_t>(firstRow + r) * rowBlocks + b;
        inputs[r] = x.splitIntegers.data() + at * 2 * BlockValues;
        high[r] = _mm512_setzero_si512();
        low[r] = _mm512_set1_epi32(x.offsets[at]);
    }
#pragma GCC unroll 4
    for (int line = 0; line < 4; ++line) {
        const __m512i bits = _mm512_loadu_si512(lowBits + 64 * line);
#pragma GCC unroll 2
        for (int half = 0; half < 2; ++half) {
            const int q = line + 4 * half;
            __m512i values = half == 0 ? _mm512_and_si512(bits, nibble)
                                       : _mm512_and_si512(_mm512_srli_epi16(bits, 4), nibble);
            values = _mm512_mask_add_epi8(values, _cvtu64_mask64(groupMask(masks + 8 * q)), values,
                                          sixteen);
#pragma GCC unroll 4
            for (int r = 0; r < Rows; ++r) {
                high[r] = _mm512_dpbusd_epi32(high[r], values,
                                              _mm512_set1_epi32(inputQuad(inputs[r] + 4 * q)));
                low[r] = _mm512_dpbusd_epi32(
                    low[r], _mm512_set1_epi32(inputQuad(inputs[r] + BlockValues + 4 * q)), values);
            }
        }
    }
    const __m512 weightScales =
        _mm512_maskz_cvtph_ps(0xffff, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
                                          group + GroupLayout::scales(b, blocks))));
#pragma GCC unroll 4
    for (int r = 0; r < Rows; ++r) {
        const size_t at = static_cast<size_t>(firstRow + r) * rowBlocks + b;
        const __m512i dot = _mm512_add_epi32(_mm512_maskz_slli_epi32(0xffff, high[r], 8), low[r]);
        sums[r] =
            _mm512_fmadd_ps(_mm512_maskz_cvtepi32_ps(0xffff, dot),
                            _mm512_mul_ps(weightScales, _mm512_set1_ps(x.scales[at])), sums[r]);
    }
}

// The products of the 16 rows of each of `Streams` groups with rows [firstRow, firstRow + Rows) of
// x: row w's of group s with row r at outs[s][w + r · outStride]. Two groups, which may lie far
// apart, go side by side as two streams from memory; a group's sums go the same way either way.
template <int Rows, int Streams>
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vnni,avx2,fma,f16c"))) void
groupProductsVnni(const std::byte* const (&groups)[Streams],
                  const WhisperQuantizedKernels::Activations& x, int firstRow,
                  float* const (&outs)[Streams], size_t outStride) {
    const int blocks = x.count / BlockValues;
    __m512 sums[Streams][Rows];
    for (int s = 0; s < Streams; ++s)
        for (int r = 0; r < Rows; ++r)
            sums[s][r] = _mm512_setzero_ps();
    int b = 0;
    for (; b + 1 < blocks; b += 2) {
#pragma GCC unroll 2
        for (int s = 0; s < Streams; ++s) {
            const char* pair = reinterpret_cast<const char*>(groups[s] + GroupLayout::pairStart(b));
            for (int line = 0; line < 11; ++line) {
                _mm_prefetch(pair + GroupPrefetchDistanceVnni + 64 * line, _MM_HINT_T0);
            }
            groupBlockVnni<Rows>(groups[s], blocks, b, x, firstRow, sums[s]);
            groupBlockVnni<Rows>(groups[s], blocks, b + 1, x, firstRow, sums[s]);
        }
    }
#pragma GCC unroll 2
    for (int s = 0; s < Streams; ++s) {
        if (b < blocks)
            groupBlockVnni<Rows>(groups[s], blocks, b, x, firstRow, sums[s]);
        for (int r = 0; r < Rows; ++r)
            _mm512_storeu_ps(outs[s] + r * outStride, sums[s][r]);
    }
}

// ---- AVX-512 on rows arranged side by side -----------------------------------------------------

// A quad of a block of a group as sixteen rows' codes, the q5_0 values plus 16 as unsigned bytes:
// from the low nibbles of the line of low bits that holds it, or with `High` its high ones, and
// the quad's mask of fifth bits at `mask`.
template <bool High>
__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma,f16c"), always_inline)) inline __m512i
groupQuad(__m512i bits, const std::byte* mask) {
    const __m512i nibble = _mm512_set1_epi8(0x0f);
    const __m512i values = High ? _mm512_and_si512(_mm512_srli_epi16(bits, 4), nibble)
                                : _mm512_and_si512(bits, nibble);
    return _mm512_mask_add_epi8(values, _cvtu64_mask64(groupMask(mask)), values,
                                _mm512_set1_epi8(16));
}

// groupBlockVnni() for processors without VNNI, with the same integer sums: vpmaddubsw multiplies
// the codes and x's bytes in pairs into 16-bit sums, which vpmaddwd adds up in pairs. A pair of
// products is at most 2 · 31 · 128 with x's high bytes, so four quads (two lines) go to one 16-bit
// sum, and at most 2 · 31 · 255 with its low bytes, so two (one line).
template <int Rows>
__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma,f16c"), always_inline)) inline void
groupBlockAvx512(const std::byte* group, int blocks, int b,
                 const WhisperQuantizedKernels::Activations& x, int firstRow,
                 __m512 (&sums)[Rows]) {
    const int rowBlocks = x.count / BlockValues;
    const std::byte* lowBits = group + GroupLayout::lowBits(b);
    const std::byte* masks = group + GroupLayout::masks(b, blocks);
    const __m512i ones = _mm512_set1_epi16(1);
    const uint8_t* inputs[Rows];
    __m512i dots[Rows];
#pragma GCC unroll 4
    for (int r = 0; r < Rows; ++r) {
        const size_t at = static_cast<size_t>(firstRow + r) * rowBlocks + b;
        inputs[r] = x.splitIntegers.data() + at * 2 * BlockValues;
        dots[r] = _mm512_set1_epi32(x.offsets[at]);
    }
#pragma GCC unroll 2
    for (int first = 0; first < 4; first += 2) {
        __m512i high[Rows];
#pragma GCC unroll 4
        for (int r = 0; r < Rows; ++r)
            high[r] = _mm512_setzero_si512();
#pragma GCC unroll 2
        for (int line = first; line < first + 2; ++line) {
            const __m512i bits = _mm512_loadu_si512(lowBits + 64 * line);
            const __m512i lower = groupQuad<false>(bits, masks + 8 * line);
            const __m512i upper = groupQuad<true>(bits, masks + 8 * (line + 4));
#pragma GCC unroll 4
            for (int r = 0; r < Rows; ++r) {
                const uint8_t* in = inputs[r];
                high[r] = _mm512_add_epi16(
                    high[r],
                    _mm512_add_epi16(
                        _mm512_maddubs_epi16(lower, _mm512_set1_epi32(inputQuad(in + 4 * line))),
                        _mm512_maddubs_epi16(upper,
                                             _mm512_set1_epi32(inputQuad(in + 4 * line + 16)))));
                const __m512i low = _mm512_add_epi16(
                    _mm512_maddubs_epi16(_mm512_set1_epi32(inputQuad(in + BlockValues + 4 * line)),
                                         lower),
                    _mm512_maddubs_epi16(
                        _mm512_set1_epi32(inputQuad(in + BlockValues + 4 * line + 16)), upper));
                dots[r] = _mm512_add_epi32(dots[r], _mm512_madd_epi16(low, ones));
            }
        }
#pragma GCC unroll 4
        for (int r = 0; r < Rows; ++r)
            dots[r] = _mm512_add_epi32(dots[r], _mm512_madd_epi16(high[r], _mm512_set1_epi16(256)));
    }
    const __m512 weightScales =
        _mm512_maskz_cvtph_ps(0xffff, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
                                          group + GroupLayout::scales(b, blocks))));
#pragma GCC unroll 4
    for (int r = 0; r < Rows; ++r) {
        const size_t at = static_cast<size_t>(firstRow + r) * rowBlocks + b;
        sums[r] =
            _mm512_fmadd_ps(_mm512_maskz_cvtepi32_ps(0xffff, dots[r]),
                            _mm512_mul_ps(weightScales, _mm512_set1_ps(x.scales[at])), sums[r]);
    }
}

// groupProductsVnni() with groupBlockAvx512(). A function of its own rather than one template for
// both: the template would carry VNNI in its target, which lets the compiler use VNNI instructions
// where this version must run without them.
template <int Rows, int Streams>
__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma,f16c"))) void
groupProductsAvx512(const std::byte* const (&groups)[Streams],
                    const WhisperQuantizedKernels::Activations& x, int firstRow,
                    float* const (&outs)[Streams], size_t outStride) {
    const int blocks = x.count / BlockValues;
    __m512 sums[Streams][Rows];
    for (int s = 0; s < Streams; ++s)
        for (int r = 0; r < Rows; ++r)
            sums[s][r] = _mm512_setzero_ps();
    int b = 0;
    for (; b + 1 < blocks; b += 2) {
#pragma GCC unroll 2
        for (int s = 0; s < Streams; ++s) {
            const char* pair = reinterpret_cast<const char*>(groups[s] + GroupLayout::pairStart(b));
            for (int line = 0; line < 11; ++line)
                _mm_prefetch(pair + PrefetchDistance + 64 * line, _MM_HINT_T0);
            groupBlockAvx512<Rows>(groups[s], blocks, b, x, firstRow, sums[s]);
            groupBlockAvx512<Rows>(groups[s], blocks, b + 1, x, firstRow, sums[s]);
        }
    }
#pragma GCC unroll 2
    for (int s = 0; s < Streams; ++s) {
        if (b < blocks)
            groupBlockAvx512<Rows>(groups[s], blocks, b, x, firstRow, sums[s]);
        for (int r = 0; r < Rows; ++r)
            _mm512_storeu_ps(outs[s] + r * outStride, sums[s][r]);
    }
}

// ---- AVX2 on rows arranged side by side -------------------------------------------------------

// Eight q5_0 rows as arrange() lays them out for the AVX2 products, in the bytes of the eight
// rows, so that a 32-bit lane of a register is a row. Each block of 32 values becomes a unit of
// five 32-byte lines and the eight rows' f16 scales. Byte 4r + i of every line belongs to row r
// and its values 4q + i (quad q, q from 0 to 7), each value a five-bit code, the q5_0 value plus
// 16: line q holds quad q's code in its bits 0 to 4 for q < 5, and the lines' top three bits hold
// quads 5, 6 and 7 (fiveBitBytes()). A quad's 32 codes, unsigned bytes, then come out of the lines
// with a mask for quads 0 to 4, and two or three shifts, masks and ors for the others: some 23
// instructions for the eight quads, where fifth bits kept apart would take 36.
// Units go two by two, the lines of both, then their scales. A last block of an odd count is a
// unit alone.
struct Avx2GroupLayout {
    static constexpr int Rows = 8;
    static constexpr int LineCount = 5;
    static constexpr size_t Lines = 32 * LineCount;
    static constexpr size_t Scales = 2 * Rows;
    static constexpr size_t Unit = Lines + Scales;
    static_assert(Unit == Rows * BlockLayout<GgmlType::Q5_0>::Bytes);

    // Where block b's parts lie in a group of `blocks` blocks.
    static size_t pairStart(int b) { return 2 * Unit * static_cast<size_t>(b / 2); }
    static size_t pairUnits(int b, int blocks) { return b / 2 * 2 + 1 < blocks ? 2 : 1; }
    static size_t lines(int b) { return pairStart(b) + Lines * static_cast<size_t>(b % 2); }
    static size_t scales(int b, int blocks) {
        return pairStart(b) + Lines * pairUnits(b, blocks) + Scales * static_cast<size_t>(b % 2);
    }
};

// The five lines' bytes for the codes c of quads 0 to 7 of one row and one place in the quads:
// codes 0 to 4 in the low five bits, the others' bits in the top three.
std::array<uint8_t, 5> fiveBitBytes(const std::array<int, 8>& c) {
    return {static_cast<uint8_t>(c[0] | (c[5] & 7) << 5),
            static_cast<uint8_t>(c[1] | (c[5] >> 3) << 5 | (c[6] & 1) << 7),
            static_cast<uint8_t>(c[2] | ((c[6] >> 1) & 7) << 5),
            static_cast<uint8_t>(c[3] | (c[6] >> 4) << 5 | (c[7] & 3) << 6),
            static_cast<uint8_t>(c[4] | (c[7] >> 2) << 5)};
}

// The codes fiveBitBytes() took.
std::array<int, 8> fiveBitCodes(const std::array<uint8_t, 5>& b) {
    return {b[0] & 0x1f,
            b[1] & 0x1f,
            b[2] & 0x1f,
            b[3] & 0x1f,
            b[4] & 0x1f,
            b[0] >> 5 | ((b[1] >> 5) & 3) << 3,
            b[1] >> 7 | (b[2] >> 5) << 1 | ((b[3] >> 5) & 1) << 4,
            b[3] >> 6 | (b[4] >> 5) << 2};
}

// The 8 rows of `blocks` blocks at `rows` (q5_0 as the file has them) laid out as a group.
void arrangeGroupAvx2(const std::byte* rows, int blocks, std::byte* out) {
    using Block = BlockLayout<GgmlType::Q5_0>;
    using Layout = Avx2GroupLayout;
    const size_t rowBytes = static_cast<size_t>(blocks) * Block::Bytes;
    for (int b = 0; b < blocks; ++b) {
        std::byte* lines = out + Layout::lines(b);
        for (int r = 0; r < Layout::Rows; ++r) {
            const std::byte* block = rows + r * rowBytes + static_cast<size_t>(b) * Block::Bytes;
            std::memcpy(out + Layout::scales(b, blocks) + 2 * r, block, 2);
            const uint32_t fifth = blockFifthBits(block + Block::FifthBits);
            for (int i = 0; i < 4; ++i) {
                // Value j = 4q + i: its low bits in byte j % 16 of the file's sixteen, the low
                // nibble for j < 16.
                std::array<int, 8> codes{};
                for (int q = 0; q < 8; ++q) {
                    const int j = 4 * q + i;
                    const auto low = static_cast<int>(block[Block::Values + j % 16]);
                    codes[q] = ((low >> (4 * (j / 16))) & 0x0f) | static_cast<int>((fifth >> j) & 1)
                                                                      << 4;
                }
                const std::array<uint8_t, 5> bytes = fiveBitBytes(codes);
                for (int line = 0; line < 5; ++line)
                    lines[32 * line + 4 * r + i] = static_cast<std::byte>(bytes[line]);
            }
        }
    }
}

// Row r of a group of `blocks` blocks at `group` as the file has it, into `out`.
void groupRowAvx2(const std::byte* group, int blocks, int r, std::byte* out) {
    using Block = BlockLayout<GgmlType::Q5_0>;
    using Layout = Avx2GroupLayout;
    for (int b = 0; b < blocks; ++b) {
        std::byte* block = out + static_cast<size_t>(b) * Block::Bytes;
        std::memcpy(block, group + Layout::scales(b, blocks) + 2 * r, 2);
        const std::byte* lines = group + Layout::lines(b);
        std::array<uint8_t, 16> lowBits{};
        uint32_t fifth = 0;
        for (int i = 0; i < 4; ++i) {
            std::array<uint8_t, 5> bytes{};
            for (int line = 0; line < 5; ++line)
                bytes[line] = static_cast<uint8_t>(lines[32 * line + 4 * r + i]);
            const std::array<int, 8> codes = fiveBitCodes(bytes);
            for (int q = 0; q < 8; ++q) {
                const int j = 4 * q + i;
                lowBits[j % 16] |= static_cast<uint8_t>((codes[q] & 0x0f) << (4 * (j / 16)));
                fifth |= static_cast<uint32_t>(codes[q] >> 4) << j;
            }
        }
        std::memcpy(block + Block::Values, lowBits.data(), lowBits.size());
        std::memcpy(block + Block::FifthBits, &fifth, sizeof fifth);
    }
}

// x for the group products, from prepare()'s integers: each block's integers v split into a
// signed high byte and an unsigned low one, v = 256 · high + low (32 high bytes, then 32 low),
// and the block's offset, −16 · Σ v: the groups' bytes hold the q5_0 values plus 16.
__attribute__((target("avx2,fma,f16c"))) void
splitInputs(WhisperQuantizedKernels::Activations& in) {
    const size_t blocks = static_cast<size_t>(in.rows) * (in.count / BlockValues);
    in.splitIntegers.resize(blocks * 2 * BlockValues);
    in.offsets.resize(blocks);
    const __m256i lowByte = _mm256_set1_epi16(0xff);
    for (size_t b = 0; b < blocks; ++b) {
        const int16_t* source = in.integers.data() + b * BlockValues;
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 16));
        // Packing works within 128-bit lanes; the permutation puts the values back in order.
        const __m256i high = _mm256_permute4x64_epi64(
            _mm256_packs_epi16(_mm256_srai_epi16(first, 8), _mm256_srai_epi16(second, 8)), 0xd8);
        const __m256i low =
            _mm256_permute4x64_epi64(_mm256_packus_epi16(_mm256_and_si256(first, lowByte),
                                                         _mm256_and_si256(second, lowByte)),
                                     0xd8);
        auto* target = reinterpret_cast<__m256i*>(in.splitIntegers.data() + b * 2 * BlockValues);
        _mm256_storeu_si256(target, high);
        _mm256_storeu_si256(target + 1, low);
        const __m256i ones = _mm256_set1_epi16(1);
        const __m256i pairs =
            _mm256_add_epi32(_mm256_madd_epi16(first, ones), _mm256_madd_epi16(second, ones));
        __m128i sum =
            _mm_add_epi32(_mm256_castsi256_si128(pairs), _mm256_extracti128_si256(pairs, 1));
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4e));
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xb1));
        in.offsets[b] = -16 * _mm_cvtsi128_si32(sum);
    }
}

// The bits of a line from bit `Shift` on, where `Mask` picks them.
template <int Shift, int Mask>
__attribute__((target("avx2,fma,f16c"), always_inline)) inline __m256i lineBitsAvx2(__m256i line) {
    // The shift moves 16-bit words; the bits that cross from the other byte fall to the mask.
    const __m256i moved = Shift == 0 ? line : _mm256_srli_epi16(line, Shift);
    return _mm256_and_si256(moved, _mm256_set1_epi8(static_cast<char>(Mask)));
}

// Quads q and q + 1 of a block, as codes, with rows of x: their products with x's high bytes
// added as 16-bit sums to `high`, those with its low bytes to `dots`. A pair of products is at
// most 2 · 31 · 128 with high bytes, so four quads' pairs go to one 16-bit sum, and at most
// 2 · 31 · 255 with low bytes, so two.
template <int Rows>
__attribute__((target("avx2,fma,f16c"), always_inline)) inline void
groupQuadsAvx2(__m256i first, __m256i second, int q, const uint8_t* const (&inputs)[Rows],
               __m256i (&high)[Rows], __m256i (&dots)[Rows]) {
#pragma GCC unroll 4
    for (int r = 0; r < Rows; ++r) {
        const uint8_t* in = inputs[r];
        high[r] = _mm256_add_epi16(
            high[r],
            _mm256_add_epi16(
                _mm256_maddubs_epi16(first, _mm256_set1_epi32(inputQuad(in + 4 * q))),
                _mm256_maddubs_epi16(second, _mm256_set1_epi32(inputQuad(in + 4 * q + 4)))));
        const __m256i low = _mm256_add_epi16(
            _mm256_maddubs_epi16(_mm256_set1_epi32(inputQuad(in + BlockValues + 4 * q)), first),
            _mm256_maddubs_epi16(_mm256_set1_epi32(inputQuad(in + BlockValues + 4 * q + 4)),
                                 second));
        dots[r] = _mm256_add_epi32(dots[r], _mm256_madd_epi16(low, _mm256_set1_epi16(1)));
    }
}

// The sums of products with x's high bytes, times 256, into `dots`.
template <int Rows>
__attribute__((target("avx2,fma,f16c"), always_inline)) inline void
addHighAvx2(__m256i (&high)[Rows], __m256i (&dots)[Rows]) {
#pragma GCC unroll 4
    for (int r = 0; r < Rows; ++r) {
        dots[r] = _mm256_add_epi32(dots[r], _mm256_madd_epi16(high[r], _mm256_set1_epi16(256)));
        high[r] = _mm256_setzero_si256();
    }
}

// A block of a group, its lines at `lines` and its scales at `scales`, with rows of x, added to
// `sums`: `inputs`, `offsets` and `inputScales` point at each row's split integers, offset and
// scale of the block. Each row's integer sum is exact as groupBlockVnni's is.
template <int Rows>
__attribute__((target("avx2,fma,f16c"), always_inline)) inline void
groupBlockAvx2(const std::byte* lines, const std::byte* scales,
               const uint8_t* const (&inputs)[Rows], const int32_t* const (&offsets)[Rows],
               const float* const (&inputScales)[Rows], __m256 (&sums)[Rows]) {
    __m256i dots[Rows];
    __m256i high[Rows];
#pragma GCC unroll 4
    for (int r = 0; r < Rows; ++r) {
        dots[r] = _mm256_set1_epi32(*offsets[r]);
        high[r] = _mm256_setzero_si256();
    }
    const auto* line = reinterpret_cast<const __m256i*>(lines);
    const __m256i line0 = _mm256_loadu_si256(line);
    const __m256i line1 = _mm256_loadu_si256(line + 1);
    groupQuadsAvx2<Rows>(lineBitsAvx2<0, 0x1f>(line0), lineBitsAvx2<0, 0x1f>(line1), 0, inputs,
                         high, dots);
    const __m256i line2 = _mm256_loadu_si256(line + 2);
    const __m256i line3 = _mm256_loadu_si256(line + 3);
    groupQuadsAvx2<Rows>(lineBitsAvx2<0, 0x1f>(line2), lineBitsAvx2<0, 0x1f>(line3), 2, inputs,
                         high, dots);
    addHighAvx2<Rows>(high, dots);
    // The codes of quads 5, 6 and 7 as fiveBitBytes() spreads them.
    const __m256i line4 = _mm256_loadu_si256(line + 4);
    const __m256i quad5 =
        _mm256_or_si256(lineBitsAvx2<5, 0x07>(line0), lineBitsAvx2<2, 0x18>(line1));
    groupQuadsAvx2<Rows>(lineBitsAvx2<0, 0x1f>(line4), quad5, 4, inputs, high, dots);
    const __m256i quad6 =
        _mm256_or_si256(_mm256_or_si256(lineBitsAvx2<7, 0x01>(line1), lineBitsAvx2<4, 0x0e>(line2)),
                        lineBitsAvx2<1, 0x10>(line3));
    const __m256i quad7 =
        _mm256_or_si256(lineBitsAvx2<6, 0x03>(line3), lineBitsAvx2<3, 0x1c>(line4));
    groupQuadsAvx2<Rows>(quad6, quad7, 6, inputs, high, dots);
    addHighAvx2<Rows>(high, dots);
    const __m256 weightScales =
        _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(scales)));
#pragma GCC unroll 4
    for (int r = 0; r < Rows; ++r)
        sums[r] = _mm256_fmadd_ps(_mm256_cvtepi32_ps(dots[r]),
                                  _mm256_mul_ps(weightScales, _mm256_broadcast_ss(inputScales[r])),
                                  sums[r]);
}

// The products of the 8 rows of the group at `group` with rows [firstRow, firstRow + Rows) of x:
// row w's with row r at out[w + r · outStride]. One group at a time: two side by side, as the
// AVX512-VNNI products take them, need more registers than AVX2 has and run slower.
template <int Rows>
__attribute__((target("avx2,fma,f16c"))) void
groupProductsAvx2(const std::byte* group, const WhisperQuantizedKernels::Activations& x,
                  int firstRow, float* out, size_t outStride) {
    using Layout = Avx2GroupLayout;
    const int blocks = x.count / BlockValues;
    __m256 sums[Rows];
    const uint8_t* inputs[Rows];
    const int32_t* offsets[Rows];
    const float* inputScales[Rows];
    for (int r = 0; r < Rows; ++r) {
        sums[r] = _mm256_setzero_ps();
        const size_t at = static_cast<size_t>(firstRow + r) * blocks;
        inputs[r] = x.splitIntegers.data() + at * 2 * BlockValues;
        offsets[r] = x.offsets.data() + at;
        inputScales[r] = x.scales.data() + at;
    }
    const auto nextBlock = [&] {
        for (int r = 0; r < Rows; ++r) {
            inputs[r] += 2 * BlockValues;
            ++offsets[r];
            ++inputScales[r];
        }
    };
    int b = 0;
    for (; b + 1 < blocks; b += 2) {
        const std::byte* pair = group + Layout::pairStart(b);
        for (int line = 0; line < 6; ++line)
            _mm_prefetch(reinterpret_cast<const char*>(pair) + GroupPrefetchDistanceAvx2 +
                             64 * line,
                         _MM_HINT_T0);
        groupBlockAvx2<Rows>(pair, pair + 2 * Layout::Lines, inputs, offsets, inputScales, sums);
        nextBlock();
        groupBlockAvx2<Rows>(pair + Layout::Lines, pair + 2 * Layout::Lines + Layout::Scales,
                             inputs, offsets, inputScales, sums);
        nextBlock();
    }
    if (b < blocks)
        groupBlockAvx2<Rows>(group + Layout::lines(b), group + Layout::scales(b, blocks), inputs,
                             offsets, inputScales, sums);
    for (int r = 0; r < Rows; ++r)
        _mm256_storeu_ps(out + r * outStride, sums[r]);
}

// ---- Plain -----------------------------------------------------------------------------------

// One run's values as f32, as Ggml::dequantize gives the eight blocks.
void dequantizeRunPlain(const std::byte* run, float* out) {
    const std::byte* clearBits = run + RunLayout::FifthBits;
    for (int b = 0; b < RunLayout::Blocks; ++b) {
        const float scale = Ggml::halfToFloat(blockHalf(run + 2 * b));
        const std::byte* lowBits = run + RunLayout::LowBits + 32 * static_cast<size_t>(b / 2);
        for (int j = 0; j < BlockValues; ++j) {
            const int low = (static_cast<int>(lowBits[runByte(j)]) >> (4 * (b % 2))) & 0x0f;
            const int clear = (static_cast<int>(clearBits[runByte(j)]) >> b) & 1;
            out[BlockValues * b + j] = static_cast<float>(low - 16 * clear) * scale;
        }
    }
}

// Blocks dequantised at a time by the plain version: a run of an arranged row.
constexpr int PlainBlocks = RunLayout::Blocks;

// With `Arranged`, the row is a q5_0 row that arrange() laid out: its whole runs are where the
// file's blocks would be, and the blocks after them as in the file.
template <GgmlType Type, int Rows, bool Arranged = false>
void productsPlain(const std::byte* weights, int blocks, const float* x, size_t ldx, float* out,
                   size_t outStride) {
    // In double: a float sum of a run's 256 products drifts by up to 256 roundings when they are
    // alike, more than the integer versions' rounding of x.
    std::array<double, Rows> sums{};
    std::array<float, PlainBlocks * BlockValues> values{};
    for (int b = 0; b < blocks; b += PlainBlocks) {
        const int count = std::min(PlainBlocks, blocks - b) * BlockValues;
        const std::byte* at = weights + static_cast<size_t>(b) * BlockLayout<Type>::Bytes;
        if (Arranged && count == PlainBlocks * BlockValues)
            dequantizeRunPlain(at, values.data());
        else
            Ggml::dequantize(Type, at, values.data(), count);
        for (int r = 0; r < Rows; ++r) {
            const float* input = x + r * ldx + static_cast<size_t>(b) * BlockValues;
            double sum = 0.0;
            for (int j = 0; j < count; ++j)
                sum += static_cast<double>(values[j]) * input[j];
            sums[r] += sum;
        }
    }
    for (int r = 0; r < Rows; ++r)
        out[r * outStride] = static_cast<float>(sums[r]);
}

void dequantizeArrangedPlain(const std::byte* weights, int blocks, float* out) {
    const int runs = blocks / RunLayout::Blocks;
    for (int run = 0; run < runs; ++run)
        dequantizeRunPlain(weights + static_cast<size_t>(run) * RunLayout::Bytes,
                           out + static_cast<size_t>(run) * RunLayout::Blocks * BlockValues);
    const int done = runs * RunLayout::Blocks;
    Ggml::dequantize(GgmlType::Q5_0, weights + static_cast<size_t>(runs) * RunLayout::Bytes,
                     out + static_cast<size_t>(done) * BlockValues,
                     static_cast<int64_t>(blocks - done) * BlockValues);
}

template <GgmlType Type>
void blockIntegersPlain(const std::byte* weights, int blocks, int16_t* integers, float* scales) {
    using Layout = BlockLayout<Type>;
    for (int b = 0; b < blocks; ++b) {
        const std::byte* block = weights + static_cast<size_t>(b) * Layout::Bytes;
        int16_t* out = integers + static_cast<size_t>(b) * BlockValues;
        scales[b] = Ggml::halfToFloat(blockHalf(block));
        for (int j = 0; j < BlockValues; ++j) {
            if constexpr (Type == GgmlType::Q8_0) {
                out[j] = static_cast<int8_t>(block[Layout::Values + j]);
            } else {
                // Values 0 to 15 in the low nibbles, 16 to 31 in the high ones.
                const int low =
                    (static_cast<int>(block[Layout::Values + j % 16]) >> (4 * (j / 16))) & 0x0f;
                const int fifth =
                    static_cast<int>((blockFifthBits(block + Layout::FifthBits) >> j) & 1);
                out[j] = static_cast<int16_t>(low + 16 * fifth - 16);
            }
        }
    }
}

// One block of 32 values of x as inputBlockAvx2() makes it, but for the block's sum.
void inputBlockPlain(const float* x, int16_t* integers, float& scale) {
    float magnitude = 0.0f;
    for (int j = 0; j < BlockValues; ++j)
        magnitude = std::max(magnitude, std::fabs(x[j]));
    const float steps = inputSteps(magnitude);
    scale = steps > 0.0f ? 1.0f / steps : 0.0f;
    for (int j = 0; j < BlockValues; ++j)
        integers[j] = static_cast<int16_t>(std::nearbyint(x[j] * steps));
}

// One row laid out in runs of eight blocks (RunLayout), the blocks after the last run as they are.
void arrangeRow(GgmlType type, const std::byte* row, int count, std::byte* out) {
    const int blocks = count / BlockValues;
    const int runs = WhisperQuantizedKernels::arranges(type) ? blocks / RunLayout::Blocks : 0;
    using Block = BlockLayout<GgmlType::Q5_0>;
    for (int run = 0; run < runs; ++run) {
        const std::byte* source = row + static_cast<size_t>(run) * RunLayout::Bytes;
        std::byte* target = out + static_cast<size_t>(run) * RunLayout::Bytes;
        // SSE2, which every x86-64 processor has. A block's clear fifth bits go to bit b of its
        // values' bytes: each of its four bytes spread over the eight bytes of the values it
        // holds (runByte() puts its second and third bytes' values in the run's third and second
        // eight bytes), a mask picks bit j % 8 of the byte of value j.
        const __m128i select = _mm_set1_epi64x(static_cast<int64_t>(0x8040201008040201ull));
        __m128i clearBits[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
        for (int b = 0; b < RunLayout::Blocks; ++b) {
            const std::byte* block = source + b * Block::Bytes;
            std::memcpy(target + 2 * b, block, 2);
            const auto bits = static_cast<int>(~blockFifthBits(block + Block::FifthBits));
            __m128i spread = _mm_cvtsi32_si128(bits);
            spread = _mm_unpacklo_epi8(spread, spread);
            spread = _mm_unpacklo_epi16(spread, spread);
            const __m128i halves[2] = {_mm_shuffle_epi32(spread, 0xa0),
                                       _mm_shuffle_epi32(spread, 0xf5)};
            const __m128i bit = _mm_set1_epi8(static_cast<char>(1 << b));
            for (int h = 0; h < 2; ++h) {
                const __m128i set = _mm_cmpeq_epi8(_mm_and_si128(halves[h], select), select);
                clearBits[h] = _mm_or_si128(clearBits[h], _mm_and_si128(set, bit));
            }
        }
        std::memcpy(target + RunLayout::FifthBits, clearBits, sizeof clearBits);
        // The file keeps values j and j + 16 of a block in the low and high four bits of byte j;
        // runByte() wants values 0 to 7, 16 to 23, 8 to 15 and 24 to 31.
        const __m128i nibble = _mm_set1_epi8(0x0f);
        const auto values = [&](int b, __m128i(&out)[2]) {
            const __m128i packed = _mm_loadu_si128(
                reinterpret_cast<const __m128i*>(source + b * Block::Bytes + Block::Values));
            const __m128i low = _mm_and_si128(packed, nibble);
            const __m128i high = _mm_and_si128(_mm_srli_epi16(packed, 4), nibble);
            out[0] = _mm_unpacklo_epi64(low, high);
            out[1] = _mm_unpackhi_epi64(low, high);
        };
        for (int pair = 0; pair < RunLayout::Blocks / 2; ++pair) {
            __m128i first[2];
            __m128i second[2];
            values(2 * pair, first);
            values(2 * pair + 1, second);
            const __m128i lowBits[2] = {_mm_or_si128(first[0], _mm_slli_epi16(second[0], 4)),
                                        _mm_or_si128(first[1], _mm_slli_epi16(second[1], 4))};
            std::memcpy(target + RunLayout::LowBits + 32 * static_cast<size_t>(pair), lowBits,
                        sizeof lowBits);
        }
    }
    const size_t done = static_cast<size_t>(runs) * RunLayout::Bytes;
    const auto bytes = static_cast<size_t>(Ggml::rowBytes(type, count).value_or(0));
    std::memcpy(out + done, row + done, bytes - done);
}

using WhisperQuantizedKernels::Activations;

// Rows [firstRow, firstRow + Rows) of x with `weightRows` rows back to back at `weights`.
template <GgmlType Type, int Rows, bool Arranged>
void productsOf(const std::byte* weights, int weightRows, const Activations& x, int firstRow,
                float* out, size_t outStride) {
    const int blocks = x.count / BlockValues;
    const size_t rowBytes = static_cast<size_t>(blocks) * BlockLayout<Type>::Bytes;
    const float* rows = x.x + static_cast<size_t>(firstRow) * x.ldx;
    if constexpr (Arranged) {
        switch (x.instructions) {
        case WhisperInstructions::avx512vnni:
        case WhisperInstructions::avx512:
            // Only the rows after the last whole group come here, few enough for the AVX2
            // version, which takes x as prepare() gives it.
        case WhisperInstructions::avx2:
            arrangedProductsAvx2<Rows>(weights, weightRows, x, firstRow, out, outStride);
            return;
        case WhisperInstructions::plain:
            for (int w = 0; w < weightRows; ++w)
                productsPlain<Type, Rows, true>(weights + w * rowBytes, blocks, rows, x.ldx,
                                                out + w, outStride);
            return;
        }
    } else {
        for (int w = 0; w < weightRows; ++w) {
            const std::byte* row = weights + w * rowBytes;
            switch (x.instructions) {
            case WhisperInstructions::avx512vnni:
            case WhisperInstructions::avx512:
                productsAvx512<Type, Rows>(row, x, firstRow, out + w, outStride);
                break;
            case WhisperInstructions::avx2:
                productsAvx2<Type, Rows>(row, x, firstRow, out + w, outStride);
                break;
            case WhisperInstructions::plain:
                productsPlain<Type, Rows>(row, blocks, rows, x.ldx, out + w, outStride);
                break;
            }
        }
    }
}

template <GgmlType Type, bool Arranged = false>
void productsOfType(const std::byte* weights, int weightRows, const Activations& x, float* out,
                    size_t outStride) {
    // With more than one group of rows of x, each weight row goes over them all while it is in
    // the cache, rather than the whole run of rows being read again for every group.
    if (x.rows > RowGroup && weightRows > 1) {
        const size_t rowBytes =
            static_cast<size_t>(x.count / BlockValues) * BlockLayout<Type>::Bytes;
        for (int w = 0; w < weightRows; ++w)
            productsOfType<Type, Arranged>(weights + w * rowBytes, 1, x, out + w, outStride);
        return;
    }
    for (int first = 0; first < x.rows; first += RowGroup) {
        float* target = out + static_cast<size_t>(first) * outStride;
        switch (std::min(RowGroup, x.rows - first)) {
        case 1:
            productsOf<Type, 1, Arranged>(weights, weightRows, x, first, target, outStride);
            break;
        case 2:
            productsOf<Type, 2, Arranged>(weights, weightRows, x, first, target, outStride);
            break;
        case 3:
            productsOf<Type, 3, Arranged>(weights, weightRows, x, first, target, outStride);
            break;
        default:
            productsOf<Type, 4, Arranged>(weights, weightRows, x, first, target, outStride);
            break;
        }
    }
}

// True when the groups of `Set` take 512-bit registers (GroupLayout).
template <WhisperInstructions Set>
constexpr bool WideGroups =
    Set == WhisperInstructions::avx512vnni || Set == WhisperInstructions::avx512;

// The rows a group of `Set` lays out side by side.
template <WhisperInstructions Set>
constexpr int GroupRows = WideGroups<Set> ? GroupLayout::Rows : Avx2GroupLayout::Rows;

// The products of the groups at `groups` with 512-bit registers, as `Set` makes them.
template <WhisperInstructions Set, int Rows, int Streams>
void wideGroupProducts(const std::byte* const (&groups)[Streams], const Activations& x,
                       int firstRow, float* const (&outs)[Streams], size_t outStride) {
    if constexpr (Set == WhisperInstructions::avx512vnni)
        groupProductsVnni<Rows, Streams>(groups, x, firstRow, outs, outStride);
    else
        groupProductsAvx512<Rows, Streams>(groups, x, firstRow, outs, outStride);
}

// The products of `count` whole groups of `Set` back to back at `groups` with rows
// [firstRow, firstRow + Rows) of x: row w's with row i of x at out[w + i · outStride]. For the
// 512-bit groups with one row of x, the first and the second half of the groups go side by side.
template <WhisperInstructions Set, int Rows>
void groupRunProducts(const std::byte* groups, int count, const Activations& x, int firstRow,
                      float* out, size_t outStride) {
    constexpr int Group = GroupRows<Set>;
    const size_t groupBytes =
        Group * static_cast<size_t>(x.count / BlockValues) * BlockLayout<GgmlType::Q5_0>::Bytes;
    int g = 0;
    if constexpr (WideGroups<Set>) {
        if constexpr (Rows == 1) {
            const int half = count / 2;
            for (; g < half; ++g)
                wideGroupProducts<Set, Rows, 2>(
                    {groups + g * groupBytes, groups + (g + half) * groupBytes}, x, firstRow,
                    {out + g * Group, out + (g + half) * Group}, outStride);
            g = 2 * half;
        }
        for (; g < count; ++g)
            wideGroupProducts<Set, Rows, 1>({groups + g * groupBytes}, x, firstRow,
                                            {out + g * Group}, outStride);
    } else {
        for (; g < count; ++g)
            groupProductsAvx2<Rows>(groups + g * groupBytes, x, firstRow, out + g * Group,
                                    outStride);
    }
}

// The products of `count` whole groups of `Set` with all rows of x, a few rows of x at a time.
template <WhisperInstructions Set>
void groupProducts(const std::byte* groups, int count, const Activations& x, float* out,
                   size_t outStride) {
    for (int first = 0; first < x.rows; first += RowGroup) {
        float* target = out + static_cast<size_t>(first) * outStride;
        switch (std::min(RowGroup, x.rows - first)) {
        case 1:
            groupRunProducts<Set, 1>(groups, count, x, first, target, outStride);
            break;
        case 2:
            groupRunProducts<Set, 2>(groups, count, x, first, target, outStride);
            break;
        case 3:
            groupRunProducts<Set, 3>(groups, count, x, first, target, outStride);
            break;
        default:
            groupRunProducts<Set, 4>(groups, count, x, first, target, outStride);
            break;
        }
    }
}

// True when row r of a matrix of `matrixRows` rows arranged for `Set` lies in a whole group.
template <WhisperInstructions Set> bool inGroup(int r, int matrixRows) {
    return r < matrixRows / GroupRows<Set> * GroupRows<Set>;
}

// Row r of a matrix of `blocks` blocks a row arranged for `Set`, which lies in a whole group, as
// the file had it, in a buffer of the thread's.
template <WhisperInstructions Set>
const std::byte* groupFileRow(const std::byte* matrix, int r, int blocks) {
    constexpr int Group = GroupRows<Set>;
    const size_t rowBytes = static_cast<size_t>(blocks) * BlockLayout<GgmlType::Q5_0>::Bytes;
    thread_local std::vector<std::byte> fileRow;
    fileRow.resize(rowBytes);
    const std::byte* group = matrix + r / Group * Group * rowBytes;
    if constexpr (WideGroups<Set>)
        groupRow(group, blocks, r % Group, fileRow.data());
    else
        groupRowAvx2(group, blocks, r % Group, fileRow.data());
    return fileRow.data();
}

// The products of the grouped rows of [r, last) of an arranged q5_0 matrix of `matrixRows` rows
// at `matrix`, into out[w - first + i · outStride] for row w and row i of x; r is left at the
// first row after them. A part of a group takes the whole group's products and keeps its own.
template <WhisperInstructions Set>
void groupedProducts(const std::byte* matrix, int matrixRows, int& r, int first, int last,
                     const Activations& x, float* out, size_t outStride) {
    constexpr int Group = GroupRows<Set>;
    const size_t rowBytes =
        static_cast<size_t>(x.count / BlockValues) * BlockLayout<GgmlType::Q5_0>::Bytes;
    const int grouped = std::min(last, matrixRows / Group * Group);
    const auto part = [&](int end) {
        const int start = r / Group * Group;
        std::vector<float> whole(static_cast<size_t>(Group) * x.rows);
        groupProducts<Set>(matrix + start * rowBytes, 1, x, whole.data(), Group);
        for (int i = 0; i < x.rows; ++i)
            for (int w = r; w < end; ++w)
                out[w - first + i * outStride] = whole[w - start + i * Group];
        r = end;
    };
    if (r < grouped && r % Group != 0)
        part(std::min(last, (r / Group + 1) * Group));
    const int whole = std::max(0, grouped - r) / Group;
    groupProducts<Set>(matrix + r * rowBytes, whole, x, out + (r - first), outStride);
    r += whole * Group;
    if (r < grouped)
        part(grouped);
}

} // namespace

namespace WhisperQuantizedKernels {

bool handles(GgmlType type) {
    return type == GgmlType::Q5_0 || type == GgmlType::Q5_1 || type == GgmlType::Q8_0;
}

template <GgmlType Type>
void dequantizeOfType(const std::byte* weights, int blocks, float* out,
                      WhisperInstructions instructions) {
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
    case WhisperInstructions::avx512:
        dequantizeAvx512<Type>(weights, blocks, out);
        return;
    case WhisperInstructions::avx2:
        dequantizeAvx2<Type>(weights, blocks, out);
        return;
    case WhisperInstructions::plain:
        Ggml::dequantize(Type, weights, out, static_cast<int64_t>(blocks) * BlockValues);
        return;
    }
}

void prepare(const float* x, size_t ldx, int n, int count, Activations& activations,
             WhisperInstructions instructions) {
    activations.instructions = instructions;
    activations.x = x;
    activations.ldx = ldx;
    activations.rows = n;
    activations.count = count;
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
    case WhisperInstructions::avx512:
    case WhisperInstructions::avx2:
        prepareAvx2(x, ldx, n, count, activations);
        splitInputs(activations);
        return;
    case WhisperInstructions::plain:
        return;
    }
}

void products(GgmlType type, const std::byte* weights, int weightRows, const Activations& x,
              float* out, size_t outStride) {
    switch (type) {
    case GgmlType::Q5_0:
        productsOfType<GgmlType::Q5_0>(weights, weightRows, x, out, outStride);
        return;
    case GgmlType::Q5_1:
        productsOfType<GgmlType::Q5_1>(weights, weightRows, x, out, outStride);
        return;
    case GgmlType::Q8_0:
        productsOfType<GgmlType::Q8_0>(weights, weightRows, x, out, outStride);
        return;
    default:
        return;
    }
}

void dequantize(GgmlType type, const std::byte* weights, int count, float* out,
                WhisperInstructions instructions) {
    const int blocks = count / BlockValues;
    switch (type) {
    case GgmlType::Q5_0:
        dequantizeOfType<GgmlType::Q5_0>(weights, blocks, out, instructions);
        return;
    case GgmlType::Q5_1:
        dequantizeOfType<GgmlType::Q5_1>(weights, blocks, out, instructions);
        return;
    case GgmlType::Q8_0:
        dequantizeOfType<GgmlType::Q8_0>(weights, blocks, out, instructions);
        return;
    default:
        Ggml::dequantize(type, weights, out, count);
        return;
    }
}

bool arranges(GgmlType type) {
    return type == GgmlType::Q5_0;
}

int arrangedGroupRows(GgmlType type, WhisperInstructions instructions) {
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
    case WhisperInstructions::avx512:
        return arranges(type) ? GroupLayout::Rows : 1;
    case WhisperInstructions::avx2:
        return arranges(type) ? Avx2GroupLayout::Rows : 1;
    case WhisperInstructions::plain:
        return 1;
    }
    return 1;
}

void arrange(GgmlType type, const std::byte* matrix, int matrixRows, int first, int last, int count,
             std::byte* out, WhisperInstructions instructions) {
    const auto rowBytes = static_cast<size_t>(Ggml::rowBytes(type, count).value_or(0));
    const int group = arrangedGroupRows(type, instructions);
    const int grouped = std::min(last, matrixRows / group * group);
    int r = first;
    for (; group > 1 && r < grouped; r += group) {
        switch (instructions) {
        case WhisperInstructions::avx512vnni:
        case WhisperInstructions::avx512:
            arrangeGroup(matrix + r * rowBytes, count / BlockValues, out + r * rowBytes);
            break;
        case WhisperInstructions::avx2:
            arrangeGroupAvx2(matrix + r * rowBytes, count / BlockValues, out + r * rowBytes);
            break;
        case WhisperInstructions::plain:
            break;
        }
    }
    for (; r < last; ++r)
        arrangeRow(type, matrix + r * rowBytes, count, out + r * rowBytes);
}

void arrangedProducts(GgmlType type, const std::byte* matrix, int matrixRows, int first, int last,
                      const Activations& x, float* out, size_t outStride,
                      WhisperInstructions instructions) {
    if (x.instructions != instructions) {
        // Each version reads the rows as it laid them out, with x as it prepares it.
        thread_local Activations own;
        prepare(x.x, x.ldx, x.rows, x.count, own, instructions);
        arrangedProducts(type, matrix, matrixRows, first, last, own, out, outStride, instructions);
        return;
    }
    const auto rowBytes = static_cast<size_t>(Ggml::rowBytes(type, x.count).value_or(0));
    if (!arranges(type)) {
        products(type, matrix + first * rowBytes, last - first, x, out, outStride);
        return;
    }
    int r = first;
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
        groupedProducts<WhisperInstructions::avx512vnni>(matrix, matrixRows, r, first, last, x, out,
                                                         outStride);
        break;
    case WhisperInstructions::avx2:
        groupedProducts<WhisperInstructions::avx2>(matrix, matrixRows, r, first, last, x, out,
                                                   outStride);
        break;
    case WhisperInstructions::avx512:
        groupedProducts<WhisperInstructions::avx512>(matrix, matrixRows, r, first, last, x, out,
                                                     outStride);
        break;
    case WhisperInstructions::plain:
        break;
    }
    if (r < last)
        productsOfType<GgmlType::Q5_0, true>(matrix + r * rowBytes, last - r, x, out + (r - first),
                                             outStride);
}

void dequantizeArranged(GgmlType type, const std::byte* matrix, int matrixRows, int r, int count,
                        float* out, WhisperInstructions instructions) {
    const auto rowBytes = static_cast<size_t>(Ggml::rowBytes(type, count).value_or(0));
    const std::byte* row = matrix + r * rowBytes;
    if (!arranges(type)) {
        dequantize(type, row, count, out, instructions);
        return;
    }
    const int blocks = count / BlockValues;
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
    case WhisperInstructions::avx512:
        // Both lay their groups out alike.
        if (inGroup<WhisperInstructions::avx512vnni>(r, matrixRows)) {
            dequantizeAvx512<GgmlType::Q5_0>(
                groupFileRow<WhisperInstructions::avx512vnni>(matrix, r, blocks), blocks, out);
            return;
        }
        dequantizeArrangedAvx2(row, blocks, out);
        return;
    case WhisperInstructions::avx2:
        if (inGroup<WhisperInstructions::avx2>(r, matrixRows)) {
            dequantizeAvx2<GgmlType::Q5_0>(
                groupFileRow<WhisperInstructions::avx2>(matrix, r, blocks), blocks, out);
            return;
        }
        dequantizeArrangedAvx2(row, blocks, out);
        return;
    case WhisperInstructions::plain:
        dequantizeArrangedPlain(row, blocks, out);
        return;
    }
}

bool hasIntegerBlocks(GgmlType type) {
    return type == GgmlType::Q5_0 || type == GgmlType::Q8_0;
}

template <GgmlType Type>
void blockIntegersOfType(const std::byte* weights, int blocks, int16_t* integers, float* scales,
                         WhisperInstructions instructions) {
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
    case WhisperInstructions::avx512:
        blockIntegersAvx512<Type>(weights, blocks, integers, scales);
        return;
    case WhisperInstructions::avx2:
    case WhisperInstructions::plain:
        blockIntegersPlain<Type>(weights, blocks, integers, scales);
        return;
    }
}

void blockIntegers(GgmlType type, const std::byte* weights, int blocks, int16_t* integers,
                   float* scales, WhisperInstructions instructions) {
    if (type == GgmlType::Q8_0)
        blockIntegersOfType<GgmlType::Q8_0>(weights, blocks, integers, scales, instructions);
    else if (type == GgmlType::Q5_0)
        blockIntegersOfType<GgmlType::Q5_0>(weights, blocks, integers, scales, instructions);
}

void quantizeRows(const float* x, size_t ldx, int first, int last, int count, int16_t* integers,
                  float* scales, WhisperInstructions instructions) {
    const int blocks = count / BlockValues;
    for (int r = first; r < last; ++r) {
        for (int b = 0; b < blocks; ++b) {
            const size_t at = static_cast<size_t>(r) * blocks + b;
            const float* values = x + r * ldx + static_cast<size_t>(b) * BlockValues;
            int16_t* out = integers + at * BlockValues;
            switch (instructions) {
            case WhisperInstructions::avx512vnni:
            case WhisperInstructions::avx512:
            case WhisperInstructions::avx2: {
                float sum = 0.0f;
                inputBlockAvx2(values, out, scales[at], sum);
                break;
            }
            case WhisperInstructions::plain:
                inputBlockPlain(values, out, scales[at]);
                break;
            }
        }
    }
}

} // namespace WhisperQuantizedKernels
