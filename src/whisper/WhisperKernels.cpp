/*
 * Computes the inner numeric loops of the forward pass on plain arrays: half-precision conversion,
 * dot products, scaled additions, layer normalisation, GELU, softmax and attention over blocks of
 * keys. The public functions at the end switch on the instruction set and pass the arrays to a
 * version in the anonymous namespace. Attention takes three calls on the same arrays:
 * attentionScores() raises each lane's top, attentionExponentials() turns scores into weights
 * relative to those tops, and attentionValues() sums value rows with the weights. Nothing is kept
 * between calls; whatever carries over, such as tops, lies in the caller's memory.
 */
#include "whisper/WhisperKernels.h"

#include "whisper/GgmlTensor.h"
#include "whisper/WhisperInstructions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <limits>
#include <utility>

namespace {

// Copies the two bytes out, so p need not lie on a two-byte boundary; reading *p directly would be
// undefined there. The vector loads of these kernels are unaligned ones too.
uint16_t loadHalf(const uint16_t* p) {
    uint16_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Folds eight lanes in a fixed order: upper four onto lower four, upper pair onto lower pair, then
// the last two. Lanes a0 to a7 give ((a0 + a4) + (a2 + a6)) + ((a1 + a5) + (a3 + a7)). Rounding
// depends on this order, so the one-row and two-row dot products must go on sharing it to agree
// bit for bit.
__attribute__((target("avx2,fma"))) float horizontalSum(__m256 sum) {
    __m128 half = _mm_add_ps(_mm256_castps256_ps128(sum), _mm256_extractf128_ps(sum, 1));
    half = _mm_add_ps(half, _mm_movehl_ps(half, half));
    half = _mm_add_ss(half, _mm_movehdup_ps(half));
    return _mm_cvtss_f32(half);
}

__attribute__((target("avx2,fma,f16c"))) void convertHalvesF16c(const uint16_t* in, float* out,
                                                                int count) {
    int i = 0;
    // Whole steps only, so neither array is touched past `count`: of 21 values, 16 go in two steps
    // and 5 through the scalar loop.
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(
            out + i, _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i))));
    for (; i < count; ++i)
        out[i] = Ggml::halfToFloat(loadHalf(in + i));
}

// The values after a vector version's last whole step, added to `total` one at a time: one
// function for every caller, so that a row's sum has the same bits whichever version of the
// product it went through.
__attribute__((target("avx2,fma,f16c"), noinline)) float
halfTail(const uint16_t* w, const float* x, int from, int count, float total) {
    // With FMA enabled the compiler may or may not fuse this multiplication and addition, and
    // copies inlined into two callers could differ in the last bit; noinline rules that out. When
    // the vector steps took every value, `from` equals `count` and `total` comes back unchanged.
    for (int i = from; i < count; ++i)
        total += Ggml::halfToFloat(loadHalf(w + i)) * x[i];
    return total;
}

__attribute__((target("avx2,fma,f16c"))) float dotHalfF16c(const uint16_t* w, const float* x,
                                                           int count) {
    // Two separate sums, so that a multiply-add does not have to wait for the one just before it.
    // Of 37 values the loop takes 32 in two steps, and halfTail() adds the last 5 to the folded
    // sum.
    __m256 sum0 = _mm256_setzero_ps();
    __m256 sum1 = _mm256_setzero_ps();
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256 w0 = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i)));
        const __m256 w1 =
            _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i + 8)));
        sum0 = _mm256_fmadd_ps(w0, _mm256_loadu_ps(x + i), sum0);
        sum1 = _mm256_fmadd_ps(w1, _mm256_loadu_ps(x + i + 8), sum1);
    }
    return halfTail(w, x, i, count, horizontalSum(_mm256_add_ps(sum0, sum1)));
}

// dotHalfF16c() of two rows with the same x, side by side: each row's sums in the two chains and
// the order that it takes alone.
__attribute__((target("avx2,fma,f16c"))) void dotHalvesF16c(const uint16_t* first,
                                                            const uint16_t* second, const float* x,
                                                            int count, float* out) {
    // Each row keeps two chains, eight values apart, as dotHalfF16c() does. Merging them into one,
    // or moving to a longer step, would make a row's last bits depend on whether it was computed
    // alone or in a pair.
    __m256 first0 = _mm256_setzero_ps();
    __m256 first1 = _mm256_setzero_ps();
    __m256 second0 = _mm256_setzero_ps();
    __m256 second1 = _mm256_setzero_ps();
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        // x is loaded once and used for both rows, which is what the pairing saves over two
        // separate calls.
        const __m256 x0 = _mm256_loadu_ps(x + i);
        const __m256 x1 = _mm256_loadu_ps(x + i + 8);
        first0 = _mm256_fmadd_ps(
            _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first + i))), x0,
            first0);
        first1 = _mm256_fmadd_ps(
            _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first + i + 8))), x1,
            first1);
        second0 = _mm256_fmadd_ps(
            _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(second + i))), x0,
            second0);
        second1 = _mm256_fmadd_ps(
            _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(second + i + 8))), x1,
            second1);
    }
    out[0] = halfTail(first, x, i, count, horizontalSum(_mm256_add_ps(first0, first1)));
    out[1] = halfTail(second, x, i, count, horizontalSum(_mm256_add_ps(second0, second1)));
}

// The same two chains as dotHalfF16c(), with a scalar tail of its own since f32 weights need no
// conversion. scaledDots() takes this version for the AVX-512 sets as well, so a change to the
// order of summation here shows up in their results too.
__attribute__((target("avx2,fma"))) float dotF32Avx(const float* w, const float* x, int count) {
    __m256 sum0 = _mm256_setzero_ps();
    __m256 sum1 = _mm256_setzero_ps();
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        sum0 = _mm256_fmadd_ps(_mm256_loadu_ps(w + i), _mm256_loadu_ps(x + i), sum0);
        sum1 = _mm256_fmadd_ps(_mm256_loadu_ps(w + i + 8), _mm256_loadu_ps(x + i + 8), sum1);
    }
    float total = horizontalSum(_mm256_add_ps(sum0, sum1));
    for (; i < count; ++i)
        total += w[i] * x[i];
    return total;
}

// The unmasked intrinsics leave lanes "undefined", which GCC 12 takes for uninitialised values.
__attribute__((target("avx512f,avx2,fma,f16c"))) __m512 halvesToFloats(__m256i halves) {
    return _mm512_maskz_cvtph_ps(0xffff, halves);
}

__attribute__((target("avx512f,avx2,fma,f16c"))) float horizontalSum512(__m512 sum) {
    // The halves are extracted as doubles because the float form of this extraction belongs to
    // AVX512-DQ, which WhisperCpu::supports() does not ask for, while this one is part of
    // AVX512-F. The casts only change the type, not the bits.
    const __m512d lanes = _mm512_castps_pd(sum);
    const __m256 low = _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xff, lanes, 0));
    const __m256 high = _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xff, lanes, 1));
    return horizontalSum(_mm256_add_ps(low, high));
}

__attribute__((target("avx512f,avx2,fma,f16c"))) void convertHalvesAvx512(const uint16_t* in,
                                                                          float* out, int count) {
    int i = 0;
    // 40 values take two steps of sixteen and leave eight to the scalar loop.
    for (; i + 16 <= count; i += 16)
        _mm512_storeu_ps(
            out + i, halvesToFloats(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i))));
    for (; i < count; ++i)
        out[i] = Ggml::halfToFloat(loadHalf(in + i));
}

// The AVX-512 sets use this version too, through convertToHalves(). The rounding mode is part of
// the instruction, to nearest, so the vector steps do not depend on the rounding mode the thread
// has set.
__attribute__((target("avx2,fma,f16c"))) void convertToHalvesF16c(const float* in, uint16_t* out,
                                                                  int count) {
    int i = 0;
    for (; i + 8 <= count; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm256_cvtps_ph(_mm256_loadu_ps(in + i), _MM_FROUND_TO_NEAREST_INT));
    for (; i < count; ++i)
        out[i] = Ggml::floatToHalf(in[i]);
}

__attribute__((target("avx512f,avx2,fma,f16c"))) float dotHalfAvx512(const uint16_t* w,
                                                                     const float* x, int count) {
    __m512 sum0 = _mm512_setzero_ps();
    __m512 sum1 = _mm512_setzero_ps();
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m512 w0 =
            halvesToFloats(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + i)));
        const __m512 w1 =
            halvesToFloats(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + i + 16)));
        sum0 = _mm512_fmadd_ps(w0, _mm512_loadu_ps(x + i), sum0);
        sum1 = _mm512_fmadd_ps(w1, _mm512_loadu_ps(x + i + 16), sum1);
    }
    // After steps of 32, one more vector may fit; it goes into sum0 alone. Of 55 values, 32 go in
    // the first loop, 16 here and 7 in halfTail(). dotHalvesAvx512() makes the same choice, which
    // has to stay so for equal bits.
    for (; i + 16 <= count; i += 16)
        sum0 = _mm512_fmadd_ps(
            halvesToFloats(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + i))),
            _mm512_loadu_ps(x + i), sum0);
    return halfTail(w, x, i, count, horizontalSum512(_mm512_add_ps(sum0, sum1)));
}

// dotHalfAvx512() of two rows with the same x, side by side, each summed as alone.
__attribute__((target("avx512f,avx2,fma,f16c"))) void dotHalvesAvx512(const uint16_t* first,
                                                                      const uint16_t* second,
                                                                      const float* x, int count,
                                                                      float* out) {
    __m512 first0 = _mm512_setzero_ps();
    __m512 first1 = _mm512_setzero_ps();
    __m512 second0 = _mm512_setzero_ps();
    __m512 second1 = _mm512_setzero_ps();
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m512 x0 = _mm512_loadu_ps(x + i);
        const __m512 x1 = _mm512_loadu_ps(x + i + 16);
        first0 = _mm512_fmadd_ps(
            halvesToFloats(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + i))), x0,
            first0);
        first1 = _mm512_fmadd_ps(
            halvesToFloats(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + i + 16))),
            x1, first1);
        second0 = _mm512_fmadd_ps(
            halvesToFloats(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(second + i))), x0,
            second0);
        second1 = _mm512_fmadd_ps(
            halvesToFloats(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(second + i + 16))),
            x1, second1);
    }
    // Runs at most once, as fewer than 32 values are left. The products go into first0 and
    // second0, matching sum0 in dotHalfAvx512().
    for (; i + 16 <= count; i += 16) {
        const __m512 x0 = _mm512_loadu_ps(x + i);
        first0 = _mm512_fmadd_ps(
            halvesToFloats(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + i))), x0,
            first0);
        second0 = _mm512_fmadd_ps(
            halvesToFloats(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(second + i))), x0,
            second0);
    }
    out[0] = halfTail(first, x, i, count, horizontalSum512(_mm512_add_ps(first0, first1)));
    out[1] = halfTail(second, x, i, count, horizontalSum512(_mm512_add_ps(second0, second1)));
}

__attribute__((target("avx512f,avx2,fma,f16c"))) float dotF32Avx512(const float* w, const float* x,
                                                                    int count) {
    __m512 sum0 = _mm512_setzero_ps();
    __m512 sum1 = _mm512_setzero_ps();
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        sum0 = _mm512_fmadd_ps(_mm512_loadu_ps(w + i), _mm512_loadu_ps(x + i), sum0);
        sum1 = _mm512_fmadd_ps(_mm512_loadu_ps(w + i + 16), _mm512_loadu_ps(x + i + 16), sum1);
    }
    // At most one further vector, again into the first chain; the remaining 0 to 15 products are
    // added singly after the lanes are folded.
    for (; i + 16 <= count; i += 16)
        sum0 = _mm512_fmadd_ps(_mm512_loadu_ps(w + i), _mm512_loadu_ps(x + i), sum0);
    float total = horizontalSum512(_mm512_add_ps(sum0, sum1));
    for (; i < count; ++i)
        total += w[i] * x[i];
    return total;
}

__attribute__((target("avx512f,avx2,fma,f16c"))) void
addScaledAvx512(float* target, const float* source, float scale, int count) {
    const __m512 factor = _mm512_set1_ps(scale);
    int i = 0;
    // Each vector step rounds once per value, as the multiplication and addition are fused. The
    // last count % 16 values are left to the scalar loop.
    for (; i + 16 <= count; i += 16)
        _mm512_storeu_ps(target + i, _mm512_fmadd_ps(factor, _mm512_loadu_ps(source + i),
                                                     _mm512_loadu_ps(target + i)));
    for (; i < count; ++i)
        target[i] += scale * source[i];
}

// Layer normalisation of one row: mean and variance summed in double, eight or sixteen values a
// step, then (v − mean) / √(variance + 1e-5) · weight + bias.
float layerNormScale(double squares, int size) {
    // The 1e-5 keeps the divisor away from zero. A row of equal values has variance 0 and gets the
    // factor 1 / √1e-5, about 316; its deviations are all zero, so the result is just the bias.
    // The work is done in double and narrowed once.
    return static_cast<float>(1.0 / std::sqrt(squares / size + 1e-5));
}

// The plain parts over [first, size): the vector versions leave the values past their last whole
// vector to them.
double sumFrom(const float* row, int first, int size) {
    // Summed in double, as in the vector loops. With `first` 0 this is the whole sum of the plain
    // version; with `first` equal to `size` it adds nothing.
    double sum = 0.0;
    for (int i = first; i < size; ++i)
        sum += row[i];
    return sum;
}

double squaresFrom(const float* row, int first, int size, float mean) {
    double squares = 0.0;
    for (int i = first; i < size; ++i) {
        // The deviation is taken in single precision and only then widened and squared, the same
        // steps as in the vector loops, so the tail's squares fit the ones they are added to.
        const float d = row[i] - mean;
        squares += static_cast<double>(d) * d;
    }
    return squares;
}

void normaliseFrom(const float* row, int first, int size, float mean, float scale,
                   const float* weight, const float* bias, float* out) {
    // Reads row[i] before it writes out[i], so the two may be the same array.
    for (int i = first; i < size; ++i)
        out[i] = (row[i] - mean) * scale * weight[i] + bias[i];
}

// Adds the two accumulators lane by lane, then the upper pair of doubles onto the lower, then the
// last two.
__attribute__((target("avx2,fma"))) double sumAvx2(__m256d a, __m256d b) {
    const __m256d both = _mm256_add_pd(a, b);
    const __m128d half = _mm_add_pd(_mm256_castpd256_pd128(both), _mm256_extractf128_pd(both, 1));
    return _mm_cvtsd_f64(_mm_add_sd(half, _mm_unpackhi_pd(half, half)));
}

__attribute__((target("avx2,fma"))) void
layerNormAvx2(const float* row, int size, const float* weight, const float* bias, float* out) {
    // Three passes over the row: the sum, the squared deviations, which need the finished mean,
    // and the output, which needs both. `i` ends each pass at the first value the vectors did not
    // take; for 20 values that is 16, and the plain parts do 16 to 19.
    __m256d low = _mm256_setzero_pd();
    __m256d high = _mm256_setzero_pd();
    int i = 0;
    for (; i + 8 <= size; i += 8) {
        const __m256 v = _mm256_loadu_ps(row + i);
        // Eight floats become two vectors of four doubles, each with a sum of its own. In single
        // precision the small values of a long row would lose their low bits against the growing
        // total.
        low = _mm256_add_pd(low, _mm256_cvtps_pd(_mm256_castps256_ps128(v)));
        high = _mm256_add_pd(high, _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)));
    }
    const double sum = sumAvx2(low, high) + sumFrom(row, i, size);
    const auto mean = static_cast<float>(sum / size);
    const __m256 means = _mm256_set1_ps(mean);
    // The same two accumulators now collect the squares; left uncleared, they would carry the
    // row's sum into the variance.
    low = _mm256_setzero_pd();
    high = _mm256_setzero_pd();
    for (i = 0; i + 8 <= size; i += 8) {
        const __m256 d = _mm256_sub_ps(_mm256_loadu_ps(row + i), means);
        const __m256d dLow = _mm256_cvtps_pd(_mm256_castps256_ps128(d));
        const __m256d dHigh = _mm256_cvtps_pd(_mm256_extractf128_ps(d, 1));
        low = _mm256_fmadd_pd(dLow, dLow, low);
        high = _mm256_fmadd_pd(dHigh, dHigh, high);
    }
    const double squares = sumAvx2(low, high) + squaresFrom(row, i, size, mean);
    const float scale = layerNormScale(squares, size);
    const __m256 scales = _mm256_set1_ps(scale);
    for (i = 0; i + 8 <= size; i += 8) {
        const __m256 d = _mm256_sub_ps(_mm256_loadu_ps(row + i), means);
        _mm256_storeu_ps(out + i,
                         _mm256_fmadd_ps(_mm256_mul_ps(d, scales), _mm256_loadu_ps(weight + i),
                                         _mm256_loadu_ps(bias + i)));
    }
    // Both statistics are finished before the first store, and each step loads its part of the row
    // before writing it, so `out` may be `row` itself.
    normaliseFrom(row, i, size, mean, scale, weight, bias, out);
}

// Masked forms throughout: GCC 12 takes the unmasked ones' undefined lanes for uninitialised
// values.
__attribute__((target("avx512f,avx2,fma"))) double sumAvx512(__m512d a, __m512d b) {
    const __m512d both = _mm512_add_pd(a, b);
    return sumAvx2(_mm512_maskz_extractf64x4_pd(0xff, both, 0),
                   _mm512_maskz_extractf64x4_pd(0xff, both, 1));
}

// Widens the lower eight of sixteen floats; highDoubles() takes the upper eight. layerNormAvx512()
// adds each half to its own accumulator.
__attribute__((target("avx512f,avx2,fma"))) __m512d lowDoubles(__m512 v) {
    return _mm512_maskz_cvtps_pd(
        0xff, _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xff, _mm512_castps_pd(v), 0)));
}

__attribute__((target("avx512f,avx2,fma"))) __m512d highDoubles(__m512 v) {
    return _mm512_maskz_cvtps_pd(
        0xff, _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xff, _mm512_castps_pd(v), 1)));
}

__attribute__((target("avx512f,avx2,fma"))) void
layerNormAvx512(const float* row, int size, const float* weight, const float* bias, float* out) {
    // The part made of whole vectors: for 1290 values it is 1280, and sumFrom(), squaresFrom() and
    // normaliseFrom() take the other 10 in their respective passes.
    const int whole = size / 16 * 16;
    __m512d low = _mm512_setzero_pd();
    __m512d high = _mm512_setzero_pd();
    for (int i = 0; i < whole; i += 16) {
        const __m512 v = _mm512_loadu_ps(row + i);
        low = _mm512_add_pd(low, lowDoubles(v));
        high = _mm512_add_pd(high, highDoubles(v));
    }
    const double sum = sumAvx512(low, high) + sumFrom(row, whole, size);
    const auto mean = static_cast<float>(sum / size);
    const __m512 means = _mm512_set1_ps(mean);
    // Cleared for the second pass, as in layerNormAvx2().
    low = _mm512_setzero_pd();
    high = _mm512_setzero_pd();
    for (int i = 0; i < whole; i += 16) {
        const __m512 d = _mm512_sub_ps(_mm512_loadu_ps(row + i), means);
        const __m512d dLow = lowDoubles(d);
        const __m512d dHigh = highDoubles(d);
        low = _mm512_fmadd_pd(dLow, dLow, low);
        high = _mm512_fmadd_pd(dHigh, dHigh, high);
    }
    const double squares = sumAvx512(low, high) + squaresFrom(row, whole, size, mean);
    const float scale = layerNormScale(squares, size);
    const __m512 scales = _mm512_set1_ps(scale);
    for (int i = 0; i < whole; i += 16) {
        const __m512 d = _mm512_sub_ps(_mm512_loadu_ps(row + i), means);
        _mm512_storeu_ps(out + i,
                         _mm512_fmadd_ps(_mm512_mul_ps(d, scales), _mm512_loadu_ps(weight + i),
                                         _mm512_loadu_ps(bias + i)));
    }
    normaliseFrom(row, whole, size, mean, scale, weight, bias, out);
}

// The constants of e^x = 2^n · e^r: x clamped to the range of finite results,
// n = x · log₂e rounded to the nearest integer, r = x − n · ln 2 with ln 2 in two parts
// (|r| ≤ ln 2 / 2), e^r = 1 + r + r² · p(r) with p fitted for the least largest relative error
// over that range (about 1e-7, as close as single precision holds).
constexpr float ExpLowest = -87.0f;
// 88 · log₂e is about 126.96 and rounds to n = 127, the largest exponent of a finite float. At the
// other end −87 gives about −125.5 and n = −126, the smallest exponent of a normal float. A wider
// range would run the exponent field built in exp8Below() into 255 or 0, which stand for infinity
// and zero.
constexpr float ExpHighest = 88.0f;
constexpr float Log2E = 1.44269504088896341f;
// 355 / 512, a value of few significant bits, so n · Ln2High is exact for every n in range. It
// lies slightly above ln 2, which is why the small second part is negative.
constexpr float Ln2High = 0.693359375f;
constexpr float Ln2Low = -2.12194440e-4f;
// p's coefficients, highest power first.
constexpr std::array<float, 4> ExpPolynomial = {8.312512189e-3f, 4.189010710e-2f, 1.666711420e-1f,
                                                4.999923110e-1f};
// Added to x · log₂e, 1.5 · 2²³ rounds it to an integer in the low bits of the sum, where the
// exponent's bias, also added, makes them the bits of 2^n shifted down by 23.
constexpr float ExpRounding = 12582912.0f + 127.0f;

// e^x for eight values of at most ExpHighest.
__attribute__((target("avx2,fma"))) __m256 exp8Below(__m256 x) {
    x = _mm256_max_ps(x, _mm256_set1_ps(ExpLowest));
    // For x = 1 the sum is 12583040.44, stored as 12583040 because floats of this size are whole
    // numbers. Taking ExpRounding off again leaves n = 1, and the low bits of `rounded` hold 1 +
    // 127 = 128.
    const __m256 rounded = _mm256_fmadd_ps(x, _mm256_set1_ps(Log2E), _mm256_set1_ps(ExpRounding));
    const __m256 n = _mm256_sub_ps(rounded, _mm256_set1_ps(ExpRounding));
    // The large part comes off first, without error in the product, then the small correction.
    // Subtracting n · ln 2 in one step would leave the rounding error of that product in r, where
    // it counts most when n is large.
    x = _mm256_fnmadd_ps(n, _mm256_set1_ps(Ln2High), x);
    x = _mm256_fnmadd_ps(n, _mm256_set1_ps(Ln2Low), x);
    __m256 y = _mm256_set1_ps(ExpPolynomial[0]);
#pragma GCC unroll 8
    for (size_t power = 1; power < ExpPolynomial.size(); ++power)
        y = _mm256_fmadd_ps(y, x, _mm256_set1_ps(ExpPolynomial[power]));
    // Joins the polynomial to 1 + r. For x = 1, r is about 0.30685 and this gives about 1.35914,
    // which 2^1 then brings to 2.71828.
    y = _mm256_fmadd_ps(y, _mm256_mul_ps(x, x), _mm256_add_ps(x, _mm256_set1_ps(1.0f)));
    // The shift pushes everything but the low nine bits out and puts n + 127 in the exponent
    // field: 128 becomes the bits of 2.0. With x inside the clamp the field stays between 1 and
    // 254, and the sign bit stays clear.
    const __m256i power = _mm256_slli_epi32(_mm256_castps_si256(rounded), 23);
    return _mm256_mul_ps(y, _mm256_castsi256_ps(power));
}

// e^x for eight values.
__attribute__((target("avx2,fma"))) __m256 exp8(__m256 x) {
    // Larger arguments give e^88, about 1.65e38, instead of infinity.
    return exp8Below(_mm256_min_ps(x, _mm256_set1_ps(ExpHighest)));
}

// All bits set in the first `count` of eight lanes.
__attribute__((target("avx2,fma"))) __m256i firstLanes(int count) {
    // Compares `count` with each lane's number: 3 selects lanes 0, 1 and 2. Zero and negative
    // counts select none and 8 or more select all, which valueTileAvx2() relies on when it passes
    // columns − 8 without clamping it.
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// Folds as horizontalSum() does; the order does not matter for a maximum.
__attribute__((target("avx2,fma"))) float horizontalMax(__m256 v) {
    __m128 half = _mm_max_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    half = _mm_max_ps(half, _mm_movehl_ps(half, half));
    half = _mm_max_ss(half, _mm_movehdup_ps(half));
    return _mm_cvtss_f32(half);
}

__attribute__((target("avx512f,avx2,fma,f16c"))) float horizontalMax512(__m512 v) {
    const __m512d lanes = _mm512_castps_pd(v);
    const __m256 low = _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xff, lanes, 0));
    const __m256 high = _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xff, lanes, 1));
    return horizontalMax(_mm256_max_ps(low, high));
}

// The largest value, eight lanes at a time (a plain loop keeps the running maximum in memory).
__attribute__((target("avx2,fma"))) float largestAvx2(const float* row, int size) {
    // Minus infinity is below every finite value, so rows of negative scores work, and an empty
    // row returns minus infinity.
    __m256 tops = _mm256_set1_ps(-std::numeric_limits<float>::infinity());
    int i = 0;
    for (; i + 8 <= size; i += 8)
        tops = _mm256_max_ps(tops, _mm256_loadu_ps(row + i));
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, tops);
    float top = lanes[0];
    for (const float lane : lanes)
        top = std::max(top, lane);
    // The last size % 8 values join the maximum already taken over the lanes.
    for (; i < size; ++i)
        top = std::max(top, row[i]);
    return top;
}

// The exponentials from `first` on, one by one; returns their sum with the vector lanes' sums.
double exponentialsAfter(float* row, int first, int size, float top, const float* lanes,
                         int laneCount) {
    // The lanes hold single-precision sums; from here on the total is kept in double.
    double sum = 0.0;
    for (int lane = 0; lane < laneCount; ++lane)
        sum += lanes[lane];
    for (int i = first; i < size; ++i) {
        // std::exp can reach zero here, whereas the vector versions clamp at ExpLowest. A value
        // 200 below the top becomes 0 in this loop and about 1.6e-38 in a vector lane.
        row[i] = std::exp(row[i] - top);
        sum += row[i];
    }
    return sum;
}

__attribute__((target("avx2,fma"))) double exponentialsAvx2(float* row, int size) {
    // The maximum needs a pass of its own before any value is replaced. With it subtracted the
    // largest exponent is 0, so no exponential exceeds 1 and nothing overflows: scores 100 and 102
    // become e^−2, about 0.135, and 1.
    const float top = largestAvx2(row, size);
    const __m256 shift = _mm256_set1_ps(top);
    __m256 sums = _mm256_setzero_ps();
    int i = 0;
    for (; i + 8 <= size; i += 8) {
        const __m256 e = exp8(_mm256_sub_ps(_mm256_loadu_ps(row + i), shift));
        _mm256_storeu_ps(row + i, e);
        sums = _mm256_add_ps(sums, e);
    }
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, sums);
    return exponentialsAfter(row, i, size, top, lanes, 8);
}

// 2^t = 2^n · 2^f for blockExponentials(): n = t rounded to the nearest integer (as in exp8),
// f = t − n in [−½, ½], 2^f = 1 + f · q(f) with q fitted for the least largest relative error
// over that range (about 1e-7). t is at least Exp2Lowest, so that 2^n is a normal number.
constexpr float Exp2Lowest = -126.0f;
// q's coefficients, highest power first.
constexpr std::array<float, 5> Exp2Polynomial = {1.326471334e-3f, 9.671511129e-3f, 5.550733581e-2f,
                                                 2.402224243e-1f, 6.931470037e-1f};

// e^((v − top) · scale) for eight values v ≤ top, as 2^((v − top) · scale · log₂e): the scale
// and log₂e make one factor, and the argument needs no reduction by ln 2.
__attribute__((target("avx2,fma"))) __m256 blockExp8(__m256 values, __m256 top, __m256 factor) {
    // With a score 2 below the top and a scale of 0.5, the factor is about 0.7213 and t about
    // −1.4427. Then n = −1, f is about −0.4427, 2^f about 0.7358, and half of that is 0.3679,
    // e^−1. Scores that fall below Exp2Lowest, minus infinity among them, give about 1.2e-38 and
    // not zero.
    const __m256 t = _mm256_max_ps(_mm256_mul_ps(_mm256_sub_ps(values, top), factor),
                                   _mm256_set1_ps(Exp2Lowest));
    // There is no upper clamp, so t has to stay in range from above. A score over `top` can run
    // the exponent field past its end; callers that compute such lanes must drop them, as the
    // attention kernels do through their masks.
    const __m256 rounded = _mm256_add_ps(t, _mm256_set1_ps(ExpRounding));
    const __m256 f = _mm256_sub_ps(t, _mm256_sub_ps(rounded, _mm256_set1_ps(ExpRounding)));
    __m256 q = _mm256_set1_ps(Exp2Polynomial[0]);
#pragma GCC unroll 8
    for (size_t power = 1; power < Exp2Polynomial.size(); ++power)
        q = _mm256_fmadd_ps(q, f, _mm256_set1_ps(Exp2Polynomial[power]));
    const __m256 y = _mm256_fmadd_ps(q, f, _mm256_set1_ps(1.0f));
    const __m256i power = _mm256_slli_epi32(_mm256_castps_si256(rounded), 23);
    return _mm256_mul_ps(y, _mm256_castsi256_ps(power));
}

// blockExponentials() over eight lanes, two vectors a step (a single vector's maxima and sums
// would wait on each other), the last values through masks.
__attribute__((target("avx2,fma"))) double blockExponentialsAvx2(float* row, int size, float scale,
                                                                 float& top) {
    // For 29 values `whole` is 24: the loop takes 16, the single vector after it 8, and the mask
    // 5. When nothing is left the mask is empty, and the masked loads and stores touch no memory.
    const int whole = size / 8 * 8;
    const __m256i last = firstLanes(size - whole);
    const __m256 lowest = _mm256_set1_ps(-std::numeric_limits<float>::infinity());
    __m256 tops[2] = {lowest, lowest};
    int i = 0;
    for (; i + 16 <= whole; i += 16) {
        tops[0] = _mm256_max_ps(tops[0], _mm256_loadu_ps(row + i));
        tops[1] = _mm256_max_ps(tops[1], _mm256_loadu_ps(row + i + 8));
    }
    if (i < whole)
        tops[0] = _mm256_max_ps(tops[0], _mm256_loadu_ps(row + i));
    // A masked load fills the other lanes with zeros, which would win over a row of negative
    // scores. The blend replaces them with minus infinity before they reach the maximum.
    tops[1] = _mm256_max_ps(tops[1], _mm256_blendv_ps(lowest, _mm256_maskload_ps(row + whole, last),
                                                      _mm256_castsi256_ps(last)));
    // `top` is both read and written: it can only rise, and the exponentials below are relative to
    // the raised value. Starting it at minus infinity gives the row's own maximum.
    top = std::max(top, horizontalMax(_mm256_max_ps(tops[0], tops[1])));
    const __m256 shift = _mm256_set1_ps(top);
    // Folding log₂e into the scale here saves a multiplication for every vector.
    const __m256 factor = _mm256_set1_ps(scale * Log2E);
    __m256 sums[2] = {_mm256_setzero_ps(), _mm256_setzero_ps()};
    for (i = 0; i + 16 <= whole; i += 16) {
#pragma GCC unroll 2
        for (int part = 0; part < 2; ++part) {
            float* values = row + i + 8 * part;
            const __m256 e = blockExp8(_mm256_loadu_ps(values), shift, factor);
            _mm256_storeu_ps(values, e);
            sums[part] = _mm256_add_ps(sums[part], e);
        }
    }
    // When the whole vectors are odd in number, one is left after the pairs.
    if (i < whole) {
        const __m256 e = blockExp8(_mm256_loadu_ps(row + i), shift, factor);
        _mm256_storeu_ps(row + i, e);
        sums[0] = _mm256_add_ps(sums[0], e);
    }
    if (whole < size) {
        const __m256 e = blockExp8(_mm256_maskload_ps(row + whole, last), shift, factor);
        _mm256_maskstore_ps(row + whole, last, e);
        // The lanes past the row hold the exponential of a made-up zero score, so they are cleared
        // before the addition. The masked store above keeps them out of memory as well.
        sums[1] = _mm256_add_ps(sums[1], _mm256_and_ps(e, _mm256_castsi256_ps(last)));
    }
    // The sum is made in single precision and widened only on return, unlike in
    // exponentialsAvx2(), which adds its lanes in double.
    return horizontalSum(_mm256_add_ps(sums[0], sums[1]));
}

// exp8 with sixteen lanes; the power of two goes in through scalef.
__attribute__((target("avx512f,avx2,fma,f16c"))) __m512 exp16(__m512 x) {
    x = _mm512_maskz_min_ps(0xffff, _mm512_maskz_max_ps(0xffff, x, _mm512_set1_ps(ExpLowest)),
                            _mm512_set1_ps(ExpHighest));
    // Adds a half and rounds down, keeping n as a float since scalef takes it in that form. For x
    // = −1 the sum is about −0.94, so n = −1 and r about −0.3069; e^r is about 0.7358, and half of
    // it 0.3679.
    const __m512 n = _mm512_maskz_roundscale_ps(
        0xffff, _mm512_fmadd_ps(x, _mm512_set1_ps(Log2E), _mm512_set1_ps(0.5f)),
        _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    x = _mm512_fnmadd_ps(n, _mm512_set1_ps(Ln2High), x);
    x = _mm512_fnmadd_ps(n, _mm512_set1_ps(Ln2Low), x);
    __m512 y = _mm512_set1_ps(ExpPolynomial[0]);
#pragma GCC unroll 8
    for (size_t power = 1; power < ExpPolynomial.size(); ++power)
        y = _mm512_fmadd_ps(y, x, _mm512_set1_ps(ExpPolynomial[power]));
    y = _mm512_fmadd_ps(y, _mm512_mul_ps(x, x), _mm512_add_ps(x, _mm512_set1_ps(1.0f)));
    // Multiplies by 2^n without building the exponent bits, so ExpRounding is not needed here.
    // exp8() rounds n by another route, so the two need not agree in the last bit; blockExp16()
    // exists for kernels that need that.
    return _mm512_maskz_scalef_ps(0xffff, y, n);
}

// The unmasked maximum leaves lanes "undefined", which GCC 12 takes for uninitialised values.
__attribute__((target("avx512f,avx2,fma,f16c"))) __m512 maxAvx512(__m512 a, __m512 b) {
    return _mm512_maskz_max_ps(0xffff, a, b);
}

// The largest value with four running maxima of sixteen lanes, which do not wait on each other.
__attribute__((target("avx512f,avx2,fma,f16c"))) float largestAvx512(const float* row, int size) {
    const __m512 lowest = _mm512_set1_ps(-std::numeric_limits<float>::infinity());
    // All four start at minus infinity, so the ones a short row never reaches have no effect when
    // they are joined at the end.
    __m512 tops[4] = {lowest, lowest, lowest, lowest};
    int i = 0;
    for (; i + 64 <= size; i += 64) {
        for (int part = 0; part < 4; ++part)
            tops[part] = maxAvx512(tops[part], _mm512_loadu_ps(row + i + 16 * part));
    }
    for (; i + 16 <= size; i += 16)
        tops[0] = maxAvx512(tops[0], _mm512_loadu_ps(row + i));
    if (i < size) {
        // One bit per value left: 5 values give 0b11111. At least one and at most 15 are left
        // here, so the shift stays in range.
        const auto last = static_cast<__mmask16>((1u << (size - i)) - 1u);
        // The mask is needed twice: it keeps the load inside the row, and it keeps the zeros in
        // the other lanes from beating a row of negative values.
        tops[1] = _mm512_mask_max_ps(tops[1], last, tops[1], _mm512_maskz_loadu_ps(last, row + i));
    }
    const __m512 top = maxAvx512(maxAvx512(tops[0], tops[1]), maxAvx512(tops[2], tops[3]));
    return horizontalMax512(top);
}

__attribute__((target("avx512f,avx2,fma,f16c"))) double exponentialsAvx512(float* row, int size) {
    const float top = largestAvx512(row, size);
    const __m512 shift = _mm512_set1_ps(top);
    __m512 sums = _mm512_setzero_ps();
    int i = 0;
    for (; i + 16 <= size; i += 16) {
        const __m512 e = exp16(_mm512_sub_ps(_mm512_loadu_ps(row + i), shift));
        _mm512_storeu_ps(row + i, e);
        sums = _mm512_add_ps(sums, e);
    }
    if (i < size) {
        const auto last = static_cast<__mmask16>((1u << (size - i)) - 1u);
        // Lanes past the row hold a zero score and get a meaningless exponential; the store and
        // the sum both leave them out by mask.
        const __m512 e = exp16(_mm512_sub_ps(_mm512_maskz_loadu_ps(last, row + i), shift));
        _mm512_mask_storeu_ps(row + i, last, e);
        sums = _mm512_add_ps(sums, _mm512_maskz_mov_ps(last, e));
        // Tells exponentialsAfter() that no value is left, so it only adds the sixteen lanes in
        // double. Without this it would take exponentials of values that already are exponentials.
        i = size;
    }
    alignas(64) float lanes[16];
    _mm512_store_ps(lanes, sums);
    return exponentialsAfter(row, i, size, top, lanes, 16);
}

// blockExp8 with sixteen lanes, the same steps in each, so that both give the same values.
__attribute__((target("avx512f,avx2,fma,f16c"))) __m512 blockExp16(__m512 values, __m512 top,
                                                                   __m512 factor) {
    // Any change here has to be made in blockExp8() as well: the same clamp, rounding constant,
    // polynomial order and fused steps are what makes the two agree. That is also why the power of
    // two is built by a shift and not by scalef as in exp16().
    const __m512 t =
        maxAvx512(_mm512_mul_ps(_mm512_sub_ps(values, top), factor), _mm512_set1_ps(Exp2Lowest));
    const __m512 rounded = _mm512_add_ps(t, _mm512_set1_ps(ExpRounding));
    const __m512 f = _mm512_sub_ps(t, _mm512_sub_ps(rounded, _mm512_set1_ps(ExpRounding)));
    __m512 q = _mm512_set1_ps(Exp2Polynomial[0]);
#pragma GCC unroll 8
    for (size_t power = 1; power < Exp2Polynomial.size(); ++power)
        q = _mm512_fmadd_ps(q, f, _mm512_set1_ps(Exp2Polynomial[power]));
    const __m512 y = _mm512_fmadd_ps(q, f, _mm512_set1_ps(1.0f));
    const __m512i power = _mm512_maskz_slli_epi32(0xffff, _mm512_castps_si512(rounded), 23);
    return _mm512_mul_ps(y, _mm512_castsi512_ps(power));
}

// blockExponentialsAvx2 with sixteen lanes: two vectors a step, the last values through a mask.
__attribute__((target("avx512f,avx2,fma,f16c"))) double
blockExponentialsAvx512(float* row, int size, float scale, float& top) {
    // For 60 values `whole` is 48: one pair of vectors, one single vector, and 12 values through
    // the mask. For 64 nothing is left and the mask is zero.
    const int whole = size / 16 * 16;
    const auto last = static_cast<__mmask16>((1u << (size - whole)) - 1u);
    const __m512 lowest = _mm512_set1_ps(-std::numeric_limits<float>::infinity());
    __m512 tops[2] = {lowest, lowest};
    int i = 0;
    for (; i + 32 <= whole; i += 32) {
        tops[0] = maxAvx512(tops[0], _mm512_loadu_ps(row + i));
        tops[1] = maxAvx512(tops[1], _mm512_loadu_ps(row + i + 16));
    }
    if (i < whole)
        tops[0] = maxAvx512(tops[0], _mm512_loadu_ps(row + i));
    // With an empty mask the load reads nothing, even where the row ends at the end of its memory,
    // and the maximum stays as it was.
    tops[1] = _mm512_mask_max_ps(tops[1], last, tops[1], _mm512_maskz_loadu_ps(last, row + whole));
    // As in the AVX2 version, the caller's `top` takes part and is raised, before any score is
    // replaced.
    top = std::max(top, horizontalMax512(maxAvx512(tops[0], tops[1])));
    const __m512 shift = _mm512_set1_ps(top);
    const __m512 factor = _mm512_set1_ps(scale * Log2E);
    __m512 sums[2] = {_mm512_setzero_ps(), _mm512_setzero_ps()};
    for (i = 0; i + 32 <= whole; i += 32) {
#pragma GCC unroll 2
        for (int part = 0; part < 2; ++part) {
            float* values = row + i + 16 * part;
            const __m512 e = blockExp16(_mm512_loadu_ps(values), shift, factor);
            _mm512_storeu_ps(values, e);
            sums[part] = _mm512_add_ps(sums[part], e);
        }
    }
    if (i < whole) {
        const __m512 e = blockExp16(_mm512_loadu_ps(row + i), shift, factor);
        _mm512_storeu_ps(row + i, e);
        sums[0] = _mm512_add_ps(sums[0], e);
    }
    if (whole < size) {
        const __m512 e = blockExp16(_mm512_maskz_loadu_ps(last, row + whole), shift, factor);
        _mm512_mask_storeu_ps(row + whole, last, e);
        // Adds the last values only; the other lanes of the sum pass through unchanged.
        sums[1] = _mm512_mask_add_ps(sums[1], last, sums[1], e);
    }
    return horizontalSum512(_mm512_add_ps(sums[0], sums[1]));
}

// The encoder attention's kernels. Sums of exponentials are kept in single precision over
// SumKeys keys at most, then added in double.
constexpr int SumKeys = 64;
// Lane l of a query group, value d, lies at queries[(l / 32 · size + d) · 32 + l % 32]
// (attentionScores()): the offset of lane l's first value.
size_t laneOffset(int lane, int size) {
    // Lanes are stored 32 to a panel, each panel `size` rows long. For lane 40 and size 64 the
    // offset is 1 · 32 · 64 + 8 = 2056, and that lane's next value lies 32 floats further on.
    return static_cast<size_t>(lane / 32) * 32 * static_cast<size_t>(size) + lane % 32;
}

// sums[l] += the lanes of `partial` (Lanes floats) in double.
template <int Lanes> void addSums(const float* partial, double* sums) {
    for (int l = 0; l < Lanes; ++l)
        sums[l] += partial[l];
}

// On AVX-512 a group's lanes are three vectors.
constexpr int LaneVectors = WhisperKernels::AttentionLanes / 16;
// Keys of attentionScoresAvx512's tile: with the lanes' three vectors, 24 accumulators.
constexpr int ScoreKeys = 8;
// Queries of attentionValuesAvx512's tile, by 32 values: 24 accumulators.
constexpr int ValueRows = 12;

// The lanes 16 · vector … of a group that see key j, when the first sees keys before `reach`.
__attribute__((target("avx512f,avx2,fma,f16c"))) __mmask16 seenLanes(int j, int reach, int vector) {
    // Lane l sees key j when j < reach + l, so each lane sees one key more than the lane before
    // it. With reach 5 and key 6, lanes 0 and 1 do not see it and lane 2 is the first that does.
    const __m512i lanes =
        _mm512_add_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                         _mm512_set1_epi32(16 * vector + reach));
    return _mm512_cmpgt_epi32_mask(lanes, _mm512_set1_epi32(j));
}

// Keys × the group's lanes of scores, from key `first` of the block on; the largest scores the
// lanes see raised into tops. Rows 3t … 3t + 2 of the keys through bases[t], as in the products'
// kernels.
template <int Keys, bool AllSeen>
__attribute__((target("avx512f,avx2,fma,f16c"))) inline void
scoreTileAvx512(const float* keys, size_t ld, int size, const float* queries, int first, int reach,
                float* scores, __m512* tops) {
    // With eight keys these are 24 registers; three query vectors and one broadcast key value
    // bring it to 28 of the 32 there are. More keys per tile would push sums out to memory.
    __m512 sums[Keys][LaneVectors];
#pragma GCC unroll 8
    for (int r = 0; r < Keys; ++r) {
#pragma GCC unroll 3
        for (int v = 0; v < LaneVectors; ++v)
            sums[r][v] = _mm512_setzero_ps();
    }
    constexpr int Bases = (Keys + 2) / 3;
    const float* bases[Bases];
#pragma GCC unroll 3
    // Three rows are reached from one pointer as base, base + ld and base + 2 · ld, forms an x86
    // address can express directly. Eight keys then need three pointers instead of eight: rows 0
    // to 2, 3 to 5, and 6 and 7.
    for (int t = 0; t < Bases; ++t)
        bases[t] = keys + 3 * t * ld;
    const size_t second = laneOffset(32, size);
    const float* query = queries;
    // The end of the first panel. The third vector reads the second panel through the offset
    // `second`, so one pointer walks both, 32 floats for each value of the queries.
    const float* const end = queries + static_cast<size_t>(size) * 32;
#pragma GCC unroll 4
    for (; query != end; query += 32) {
        const __m512 q[LaneVectors] = {_mm512_loadu_ps(query), _mm512_loadu_ps(query + 16),
                                       _mm512_loadu_ps(query + second)};
#pragma GCC unroll 8
        for (int r = 0; r < Keys; ++r) {
            // One value of key r is multiplied into all the lanes at once, so after `size` steps
            // sums[r] holds that key's dot product with every query of the group.
            const __m512 k = _mm512_set1_ps(bases[r / 3][(r % 3) * ld]);
#pragma GCC unroll 3
            for (int v = 0; v < LaneVectors; ++v)
                sums[r][v] = _mm512_fmadd_ps(k, q[v], sums[r][v]);
        }
#pragma GCC unroll 3
        // Moves to the next value of the keys, in step with the query pointer.
        for (int t = 0; t < Bases; ++t)
            ++bases[t];
    }
#pragma GCC unroll 8
    for (int r = 0; r < Keys; ++r) {
#pragma GCC unroll 3
        for (int v = 0; v < LaneVectors; ++v) {
            // One row of scores per key and one column per lane, the layout that
            // attentionExponentials() rewrites in place and attentionValues() reads.
            _mm512_storeu_ps(scores + r * WhisperKernels::AttentionLanes + 16 * v, sums[r][v]);
            // Scores of keys a lane does not see are stored all the same but must not raise its
            // top, or every weight the lane does have would shrink. attentionExponentials() later
            // sets those entries to zero.
            if (AllSeen)
                tops[v] = maxAvx512(tops[v], sums[r][v]);
            else
                tops[v] = _mm512_mask_max_ps(tops[v], seenLanes(first + r, reach, v), tops[v],
                                             sums[r][v]);
        }
    }
}

template <int Keys>
__attribute__((target("avx512f,avx2,fma,f16c"))) inline void
scoreTilesAvx512(const float* keys, size_t ld, int size, const float* queries, int first, int reach,
                 float* scores, __m512* tops) {
    // Lane 0 sees the fewest keys, so when it sees the tile's last key, first + Keys − 1, every
    // lane sees the whole tile and the masks can be left out. With reach 20, the eight keys from
    // 12 on still qualify; those from 13 on do not.
    if (first + Keys <= reach)
        scoreTileAvx512<Keys, true>(keys, ld, size, queries, first, reach, scores, tops);
    else
        scoreTileAvx512<Keys, false>(keys, ld, size, queries, first, reach, scores, tops);
}

// The last keys of a block, fewer than a tile.
template <int Keys, class Tiles> inline void lastTile(int rest, const Tiles& tiles) {
    // Turns the run-time remainder into a compile-time tile height by counting down from the
    // largest. `tiles` gets the number as a type, so it can use it as a template argument. A
    // remainder of 0 runs down to the empty case and calls nothing.
    if constexpr (Keys > 0) {
        if (rest == Keys)
            tiles(std::integral_constant<int, Keys>());
        else
            lastTile<Keys - 1>(rest, tiles);
    }
}

__attribute__((target("avx512f,avx2,fma,f16c"))) void
attentionScoresAvx512(const float* keys, size_t ld, int count, int size, const float* queries,
                      int reach, float* scores, float* tops) {
    // The tops are loaded, raised and stored back, so they carry over from one block of keys to
    // the next. They have to be set before the first block, to minus infinity for a fresh maximum.
    __m512 top[LaneVectors];
#pragma GCC unroll 3
    for (int v = 0; v < LaneVectors; ++v)
        top[v] = _mm512_loadu_ps(tops + 16 * v);
    int first = 0;
    for (; first + ScoreKeys <= count; first += ScoreKeys)
        scoreTilesAvx512<ScoreKeys>(keys + first * ld, ld, size, queries, first, reach,
                                    scores + first * WhisperKernels::AttentionLanes, top);
    // Of 21 keys, two full tiles take 16, and this call picks the tile of 5. It captures `first`
    // by reference, so it starts at the key where the loop stopped.
    lastTile<ScoreKeys - 1>(count - first, [&](auto keyCount) {
        scoreTilesAvx512<decltype(keyCount)::value>(
            keys + first * ld, ld, size, queries, first, reach,
            scores + first * WhisperKernels::AttentionLanes, top);
    });
#pragma GCC unroll 3
    for (int v = 0; v < LaneVectors; ++v)
        _mm512_storeu_ps(tops + 16 * v, top[v]);
}

__attribute__((target("avx512f,avx2,fma,f16c"))) void
attentionExponentialsAvx512(float* scores, int count, const float* tops, float scale, int reach,
                            double* sums) {
    const __m512 factor = _mm512_set1_ps(scale * Log2E);
    __m512 top[LaneVectors];
#pragma GCC unroll 3
    for (int v = 0; v < LaneVectors; ++v)
        top[v] = _mm512_loadu_ps(tops + 16 * v);
    // The sums start afresh on every call and cover this call's keys only, unlike the tops, which
    // attentionScores() carries along.
    std::fill(sums, sums + WhisperKernels::AttentionLanes, 0.0);
    for (int first = 0; first < count; first += SumKeys) {
        __m512 sum[LaneVectors];
#pragma GCC unroll 3
        for (int v = 0; v < LaneVectors; ++v)
            sum[v] = _mm512_setzero_ps();
        // The lanes add in single precision over at most SumKeys weights and are then moved to
        // double, so a long block does not lose small weights against a large running sum.
        const int last = std::min(count, first + SumKeys);
        // Keys before `reach` are seen by every lane.
        const int allSeen = std::clamp(reach, first, last);
        // No masks up to here. For keys 64 to 127 and reach 100, keys 64 to 99 take this loop and
        // 100 to 127 the masked one; with reach 20 the clamp gives 64, and all of them are masked.
        for (int j = first; j < allSeen; ++j) {
            float* row = scores + static_cast<size_t>(j) * WhisperKernels::AttentionLanes;
#pragma GCC unroll 3
            for (int v = 0; v < LaneVectors; ++v) {
                const __m512 e = blockExp16(_mm512_loadu_ps(row + 16 * v), top[v], factor);
                _mm512_storeu_ps(row + 16 * v, e);
                sum[v] = _mm512_add_ps(sum[v], e);
            }
        }
        for (int j = allSeen; j < last; ++j) {
            float* row = scores + static_cast<size_t>(j) * WhisperKernels::AttentionLanes;
#pragma GCC unroll 3
            for (int v = 0; v < LaneVectors; ++v) {
                // A score the lane does not see can lie above its top, outside what blockExp16()
                // handles. The mask discards whatever came out and puts zero in its place, both in
                // memory and in the sum.
                const __m512 e =
                    _mm512_maskz_mov_ps(seenLanes(j, reach, v),
                                        blockExp16(_mm512_loadu_ps(row + 16 * v), top[v], factor));
                _mm512_storeu_ps(row + 16 * v, e);
                sum[v] = _mm512_add_ps(sum[v], e);
            }
        }
        alignas(64) float partial[WhisperKernels::AttentionLanes];
#pragma GCC unroll 3
        for (int v = 0; v < LaneVectors; ++v)
            _mm512_store_ps(partial + 16 * v, sum[v]);
        addSums<WhisperKernels::AttentionLanes>(partial, sums);
    }
}

// Rows × 32 values; Edge loads and stores fewer values through masks.
template <int Rows, bool Edge>
__attribute__((target("avx512f,avx2,fma,f16c"))) void
valueTileAvx512(const float* weights, int count, const float* values, size_t ld, int columns,
                float* out, size_t ldo, bool accumulate) {
    // One bit for each column of the left sixteen; `high` covers the right sixteen. For 20 columns
    // the masks are 0xffff and 0xf, for 5 they are 0x1f and 0. A full tile ignores `columns`.
    const auto low =
        static_cast<__mmask16>(Edge ? (1u << std::clamp(columns, 0, 16)) - 1u : 0xffffu);
    const auto high =
        static_cast<__mmask16>(Edge ? (1u << std::clamp(columns - 16, 0, 16)) - 1u : 0xffffu);
    __m512 left[Rows];
    __m512 right[Rows];
#pragma GCC unroll 12
    for (int r = 0; r < Rows; ++r) {
        // The sums start at zero and not at the values in `out`, so `out` may be uninitialised
        // memory when `accumulate` is false.
        left[r] = _mm512_setzero_ps();
        right[r] = _mm512_setzero_ps();
    }
    const float* weight = weights;
    const float* value = values;
#pragma GCC unroll 4
    for (int j = 0; j < count; ++j) {
        const __m512 v0 = Edge ? _mm512_maskz_loadu_ps(low, value) : _mm512_loadu_ps(value);
        const __m512 v1 =
            Edge ? _mm512_maskz_loadu_ps(high, value + 16) : _mm512_loadu_ps(value + 16);
#pragma GCC unroll 12
        for (int r = 0; r < Rows; ++r) {
            // weight[r] is lane r's weight for key j, so output row r collects that lane's
            // weighted sum of the value rows. A key the lane does not see has weight zero and adds
            // nothing for finite values.
            const __m512 w = _mm512_set1_ps(weight[r]);
            left[r] = _mm512_fmadd_ps(w, v0, left[r]);
            right[r] = _mm512_fmadd_ps(w, v1, right[r]);
        }
        // Both pointers go to the next key: the weights by a row of all lanes, however few rows
        // this tile computes, and the values by their row stride.
        weight += WhisperKernels::AttentionLanes;
        value += ld;
    }
#pragma GCC unroll 12
    for (int r = 0; r < Rows; ++r) {
        float* o = out + r * ldo;
        // Adds the earlier blocks' result once at the end. The loads are masked like the stores,
        // so at the edge nothing past the last column is read or changed.
        if (accumulate) {
            left[r] = _mm512_add_ps(left[r], _mm512_maskz_loadu_ps(low, o));
            right[r] = _mm512_add_ps(right[r], _mm512_maskz_loadu_ps(high, o + 16));
        }
        _mm512_mask_storeu_ps(o, low, left[r]);
        _mm512_mask_storeu_ps(o + 16, high, right[r]);
    }
}

using ValueTile = void (*)(const float*, int, const float*, size_t, int, float*, size_t, bool);

// The value tiles of 1 … ValueRows rows, full or at the last panel's edge.
template <template <int, bool> class Tile, int Rows, size_t... Index>
constexpr std::array<ValueTile, Rows> valueTiles(bool edge, std::index_sequence<Index...>) {
    // Index starts at 0, so entry r − 1 is the tile of r rows. attentionValueTiles() subtracts one
    // from its row count to match.
    return edge ? std::array<ValueTile, Rows>{Tile<Index + 1, true>::tile...}
                : std::array<ValueTile, Rows>{Tile<Index + 1, false>::tile...};
}

// Wraps the function template in a class template, because only a class template can be handed
// over as the `Tile` argument.
template <int Rows, bool Edge> struct ValueTileAvx512 {
    static constexpr ValueTile tile = valueTileAvx512<Rows, Edge>;
};

// Tiles of up to TileRows lanes by `width` values over the group's rows and the values' panels.
template <int TileRows, int Width, template <int, bool> class Tile>
void attentionValueTiles(const float* weights, int rows, int count, const float* values,
                         size_t rowStride, size_t panelStride, int size, float* out, size_t ldo,
                         bool accumulate) {
    // Both tables are constants built by the compiler, one pair for each instruction set's tile
    // shape.
    static constexpr auto Full =
        valueTiles<Tile, TileRows>(false, std::make_index_sequence<TileRows>());
    static constexpr auto Edges =
        valueTiles<Tile, TileRows>(true, std::make_index_sequence<TileRows>());
    // With tiles of 12, twenty rows split into 12 and 8, and the second tile comes from table
    // entry 7. `weights + first` starts at the tile's first lane, as lanes are neighbours within a
    // key's row.
    for (int first = 0; first < rows; first += TileRows) {
        const int tileRows = std::min(TileRows, rows - first);
        for (int column = 0; column < size; column += Width) {
            // Width has to divide 32, so that no tile crosses from one panel into the next. With
            // 16, column 48 lies in panel 1 at offset 16; a size of 40 gives two full tiles and an
            // edge tile of 8 columns.
            const int columns = std::min(Width, size - column);
            (columns == Width ? Full : Edges)[tileRows - 1](
                weights + first, count, values + column / 32 * panelStride + column % 32, rowStride,
                columns, out + static_cast<size_t>(first) * ldo + column, ldo, accumulate);
        }
    }
}

// On AVX2 the group's lanes go in two halves of three vectors.
constexpr int HalfLanes = WhisperKernels::AttentionLanes / 2;
// A half's vectors are numbered on through the group: vector v of half h is vector 3 · h + v, the
// number seenLanes8() expects.
constexpr int HalfVectors = HalfLanes / 8;
// Keys of attentionScoresAvx2's tile: with a half's three vectors, 12 accumulators.
constexpr int Avx2ScoreKeys = 4;
// Queries of attentionValuesAvx2's tile, by 16 values: 12 accumulators.
constexpr int Avx2ValueRows = 6;

// The lanes 8 · vector … of a group that see key j, when the first sees keys before `reach`.
__attribute__((target("avx2,fma"))) __m256 seenLanes8(int j, int reach, int vector) {
    // The same rule as in seenLanes(), j < reach + l, for eight lanes and as a vector mask, since
    // AVX2 has no mask registers. Vector 3 stands for lanes 24 to 31.
    const __m256i lanes = _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                           _mm256_set1_epi32(8 * vector + reach));
    return _mm256_castsi256_ps(_mm256_cmpgt_epi32(lanes, _mm256_set1_epi32(j)));
}

// scoreTileAvx512 over half the lanes, from lane 24 · half on.
template <int Keys, bool AllSeen>
__attribute__((target("avx2,fma"))) inline void
scoreTileAvx2(const float* keys, size_t ld, int size, const float* queries, int half, int first,
              int reach, float* scores, __m256* tops) {
    // Four keys by three vectors make 12 sums; with three query vectors and one broadcast key
    // value they fill the 16 registers AVX2 has. Working on all the lanes at once would not fit,
    // hence the halves.
    __m256 sums[Keys][HalfVectors];
#pragma GCC unroll 4
    for (int r = 0; r < Keys; ++r) {
#pragma GCC unroll 3
        for (int v = 0; v < HalfVectors; ++v)
            sums[r][v] = _mm256_setzero_ps();
    }
    size_t offsets[HalfVectors];
#pragma GCC unroll 3
    // For half 0 the offsets are 0, 8 and 16, all in the first panel. For half 1 the lanes are 24,
    // 32 and 40: offset 24 is still in the first panel, and the other two, 32 · size and 32 · size
    // + 8, are in the second.
    for (int v = 0; v < HalfVectors; ++v)
        offsets[v] = laneOffset(HalfLanes * half + 8 * v, size);
    const float* query = queries;
    const float* const end = queries + static_cast<size_t>(size) * 32;
    const float* key = keys;
#pragma GCC unroll 4
    for (; query != end; query += 32) {
        __m256 q[HalfVectors];
#pragma GCC unroll 3
        for (int v = 0; v < HalfVectors; ++v)
            q[v] = _mm256_loadu_ps(query + offsets[v]);
#pragma GCC unroll 4
        for (int r = 0; r < Keys; ++r) {
            const __m256 k = _mm256_broadcast_ss(key + r * ld);
#pragma GCC unroll 3
            for (int v = 0; v < HalfVectors; ++v)
                sums[r][v] = _mm256_fmadd_ps(k, q[v], sums[r][v]);
        }
        ++key;
    }
#pragma GCC unroll 4
    for (int r = 0; r < Keys; ++r) {
#pragma GCC unroll 3
        for (int v = 0; v < HalfVectors; ++v) {
            _mm256_storeu_ps(scores + r * WhisperKernels::AttentionLanes + HalfLanes * half + 8 * v,
                             sums[r][v]);
            // The maximum is taken for all eight lanes, and the blend then keeps the old top
            // wherever the lane does not see this key.
            const __m256 raised = _mm256_max_ps(tops[v], sums[r][v]);
            tops[v] = AllSeen ? raised
                              : _mm256_blendv_ps(tops[v], raised,
                                                 seenLanes8(first + r, reach, 3 * half + v));
        }
    }
}

template <int Keys>
__attribute__((target("avx2,fma"))) inline void
scoreTilesAvx2(const float* keys, size_t ld, int size, const float* queries, int half, int first,
               int reach, float* scores, __m256* tops) {
    // The same test as in scoreTilesAvx512(): if lane 0 sees the tile's last key, all lanes of
    // both halves do.
    if (first + Keys <= reach)
        scoreTileAvx2<Keys, true>(keys, ld, size, queries, half, first, reach, scores, tops);
    else
        scoreTileAvx2<Keys, false>(keys, ld, size, queries, half, first, reach, scores, tops);
}

__attribute__((target("avx2,fma"))) void attentionScoresAvx2(const float* keys, size_t ld,
                                                             int count, int size,
                                                             const float* queries, int reach,
                                                             float* scores, float* tops) {
    // The keys are walked twice, once for each half of the lanes. Each half loads, raises and
    // stores its own 24 tops, so the two passes share nothing but their inputs.
    for (int half = 0; half < 2; ++half) {
        __m256 top[HalfVectors];
#pragma GCC unroll 3
        for (int v = 0; v < HalfVectors; ++v)
            top[v] = _mm256_loadu_ps(tops + HalfLanes * half + 8 * v);
        int first = 0;
        for (; first + Avx2ScoreKeys <= count; first += Avx2ScoreKeys)
            scoreTilesAvx2<Avx2ScoreKeys>(keys + first * ld, ld, size, queries, half, first, reach,
                                          scores + first * WhisperKernels::AttentionLanes, top);
        lastTile<Avx2ScoreKeys - 1>(count - first, [&](auto keyCount) {
            scoreTilesAvx2<decltype(keyCount)::value>(
                keys + first * ld, ld, size, queries, half, first, reach,
                scores + first * WhisperKernels::AttentionLanes, top);
        });
#pragma GCC unroll 3
        for (int v = 0; v < HalfVectors; ++v)
            _mm256_storeu_ps(tops + HalfLanes * half + 8 * v, top[v]);
    }
}

__attribute__((target("avx2,fma"))) void attentionExponentialsAvx2(float* scores, int count,
                                                                   const float* tops, float scale,
                                                                   int reach, double* sums) {
    const __m256 factor = _mm256_set1_ps(scale * Log2E);
    // Cleared once, before the loop over pieces of SumKeys keys, because both halves add to it for
    // every piece.
    std::fill(sums, sums + WhisperKernels::AttentionLanes, 0.0);
    for (int first = 0; first < count; first += SumKeys) {
        const int last = std::min(count, first + SumKeys);
        // Half the lanes at a time: their tops and sums stay in registers.
        for (int half = 0; half < 2; ++half) {
            __m256 top[HalfVectors];
            __m256 sum[HalfVectors];
#pragma GCC unroll 3
            for (int v = 0; v < HalfVectors; ++v) {
                top[v] = _mm256_loadu_ps(tops + HalfLanes * half + 8 * v);
                sum[v] = _mm256_setzero_ps();
            }
            for (int j = first; j < last; ++j) {
                float* row = scores + static_cast<size_t>(j) * WhisperKernels::AttentionLanes +
                             HalfLanes * half;
#pragma GCC unroll 3
                for (int v = 0; v < HalfVectors; ++v) {
                    __m256 e = blockExp8(_mm256_loadu_ps(row + 8 * v), top[v], factor);
                    // Only keys from `reach` on need a mask, as every lane sees the ones before.
                    // Clearing the bits gives an exact 0.0, whatever blockExp8() made of a score
                    // above the lane's top.
                    if (j >= reach)
                        e = _mm256_and_ps(e, seenLanes8(j, reach, 3 * half + v));
                    _mm256_storeu_ps(row + 8 * v, e);
                    sum[v] = _mm256_add_ps(sum[v], e);
                }
            }
            alignas(32) float partial[HalfLanes];
#pragma GCC unroll 3
            for (int v = 0; v < HalfVectors; ++v)
                _mm256_store_ps(partial + 8 * v, sum[v]);
            // The half's 24 partial sums go to their own part of the group's sums: lanes 0 to 23
            // or 24 to 47.
            addSums<HalfLanes>(partial, sums + HalfLanes * half);
        }
    }
}

// Rows × 16 values; Edge loads and stores fewer values through masks.
template <int Rows, bool Edge>
__attribute__((target("avx2,fma"))) void valueTileAvx2(const float* weights, int count,
                                                       const float* values, size_t ld, int columns,
                                                       float* out, size_t ldo, bool accumulate) {
    // firstLanes() bounds both counts itself: 5 columns select five lanes of `low` and, with −3,
    // none of `high`; 12 columns select all of `low` and four of `high`.
    const __m256i low = firstLanes(Edge ? columns : 8);
    const __m256i high = firstLanes(Edge ? columns - 8 : 8);
    __m256 left[Rows];
    // Six rows by two vectors make 12 sums; two value vectors and one broadcast weight bring it to
    // 15 of 16 registers.
    __m256 right[Rows];
#pragma GCC unroll 6
    for (int r = 0; r < Rows; ++r) {
        left[r] = _mm256_setzero_ps();
        right[r] = _mm256_setzero_ps();
    }
    const float* weight = weights;
    const float* value = values;
#pragma GCC unroll 4
    for (int j = 0; j < count; ++j) {
        const __m256 v0 = Edge ? _mm256_maskload_ps(value, low) : _mm256_loadu_ps(value);
        const __m256 v1 = Edge ? _mm256_maskload_ps(value + 8, high) : _mm256_loadu_ps(value + 8);
#pragma GCC unroll 6
        for (int r = 0; r < Rows; ++r) {
            const __m256 w = _mm256_broadcast_ss(weight + r);
            left[r] = _mm256_fmadd_ps(w, v0, left[r]);
            right[r] = _mm256_fmadd_ps(w, v1, right[r]);
        }
        weight += WhisperKernels::AttentionLanes;
        value += ld;
    }
#pragma GCC unroll 6
    for (int r = 0; r < Rows; ++r) {
        float* o = out + r * ldo;
        // Loads and stores go through the masks, which are full when the tile is not at the edge,
        // so columns past the last one are neither read nor overwritten.
        if (accumulate) {
            left[r] = _mm256_add_ps(left[r], _mm256_maskload_ps(o, low));
            right[r] = _mm256_add_ps(right[r], _mm256_maskload_ps(o + 8, high));
        }
        _mm256_maskstore_ps(o, low, left[r]);
        _mm256_maskstore_ps(o + 8, high, right[r]);
    }
}

template <int Rows, bool Edge> struct ValueTileAvx2 {
    static constexpr ValueTile tile = valueTileAvx2<Rows, Edge>;
};

__attribute__((target("avx2,fma"))) void scaleAvx2(float* row, int size, float factor) {
    const __m256 factors = _mm256_set1_ps(factor);
    int i = 0;
    // Scales in place; the last size % 8 values follow one at a time.
    for (; i + 8 <= size; i += 8)
        _mm256_storeu_ps(row + i, _mm256_mul_ps(_mm256_loadu_ps(row + i), factors));
    for (; i < size; ++i)
        row[i] *= factor;
}

// Adds the exponentials relative to `top` and leaves `values` unchanged, unlike
// exponentialsAvx2(). The lanes add up in single precision and are joined in double. `top` should
// be the largest value, which keeps each term at 1 or less.
__attribute__((target("avx2,fma"))) double sumExpAvx2(const float* values, int count, float top) {
    const __m256 shift = _mm256_set1_ps(top);
    __m256 sums = _mm256_setzero_ps();
    int i = 0;
    for (; i + 8 <= count; i += 8)
        sums = _mm256_add_ps(sums, exp8(_mm256_sub_ps(_mm256_loadu_ps(values + i), shift)));
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, sums);
    double sum = 0.0;
    for (const float lane : lanes)
        sum += lane;
    for (; i < count; ++i)
        sum += std::exp(static_cast<double>(values[i] - top));
    return sum;
}

__attribute__((target("avx2,fma"))) void addScaledAvx(float* target, const float* source,
                                                      float scale, int count) {
    const __m256 factor = _mm256_set1_ps(scale);
    int i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(target + i, _mm256_fmadd_ps(factor, _mm256_loadu_ps(source + i),
                                                     _mm256_loadu_ps(target + i)));
    for (; i < count; ++i)
        target[i] += scale * source[i];
}

// scaledDots() and weightedSum() with the dot product and scaled addition of one instruction set,
// taken for each head's part of a row.
template <float (*DotOf)(const float*, const float*, int)>
void scaledDotsWith(const float* x, const float* rows, size_t ld, int count, int size, int groups,
                    float scale, float* out, size_t outStride) {
    // Each row is cut into `groups` parts of `size` values, and every part is multiplied with the
    // same part of x. With size 64, head 2 uses values 128 to 191, and its result for row j goes
    // to out[2 · outStride + j], so each head has a run of `count` scores of its own.
    for (int j = 0; j < count; ++j) {
        const float* row = rows + static_cast<size_t>(j) * ld;
        for (int g = 0; g < groups; ++g) {
            const size_t part = static_cast<size_t>(g) * size;
            out[g * outStride + j] = scale * DotOf(row + part, x + part, size);
        }
    }
}

template <void (*AddScaledOf)(float*, const float*, float, int)>
void weightedSumWith(const float* rows, size_t ld, const float* weights, size_t weightStride,
                     int count, int size, int groups, float* out) {
    // Cleared first because the rows are added one after another; with no rows the result is all
    // zeros.
    std::fill(out, out + static_cast<size_t>(groups) * size, 0.0f);
    for (int j = 0; j < count; ++j) {
        const float* row = rows + static_cast<size_t>(j) * ld;
        for (int g = 0; g < groups; ++g) {
            const size_t part = static_cast<size_t>(g) * size;
            // The weights are read in the layout scaledDotsWith() writes: head g's weight for row
            // j at g · weightStride + j. They are used as they stand, without being normalised
            // here.
            AddScaledOf(out + part, row + part, weights[g * weightStride + j], size);
        }
    }
}

// dot() takes the instruction set as a further argument, so it does not fit the template's
// function type. This and addScaledPlain() fix that argument.
float dotPlain(const float* w, const float* x, int count) {
    return WhisperKernels::dot(w, x, count, WhisperInstructions::plain);
}

void addScaledPlain(float* target, const float* source, float scale, int count) {
    WhisperKernels::addScaled(target, source, scale, count, WhisperInstructions::plain);
}

// x · Φ(x) with erf from Abramowitz and Stegun 7.1.26 (absolute error below 1.5e-7):
// erf(z) = 1 − t · q(t) · e^(−z²) for z ≥ 0, with t = 1 / (1 + ErfT · z).
constexpr float InverseSqrt2 = 0.70710678118654752f;
// The fit holds for z ≥ 0 only, so the kernels evaluate it at |z| and put the sign back
// afterwards.
constexpr float ErfT = 0.3275911f;
// q's coefficients, highest power first.
constexpr std::array<float, 5> ErfPolynomial = {1.061405429f, -1.453152027f, 1.421413741f,
                                                -0.284496736f, 0.254829592f};

__attribute__((target("avx2,fma"))) void geluAvx(float* x, int count) {
    const __m256 sign = _mm256_set1_ps(-0.0f);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 v = _mm256_loadu_ps(x + i);
        const __m256 z = _mm256_mul_ps(v, _mm256_set1_ps(InverseSqrt2));
        // Clears the sign bit, leaving |z|. For x = 1, z is about 0.7071 and erf(z) about 0.6827,
        // so the result is 0.5 · 1 · 1.6827, about 0.8413.
        const __m256 a = _mm256_andnot_ps(sign, z);
        const __m256 t = _mm256_div_ps(
            _mm256_set1_ps(1.0f), _mm256_fmadd_ps(a, _mm256_set1_ps(ErfT), _mm256_set1_ps(1.0f)));
        __m256 poly = _mm256_set1_ps(ErfPolynomial[0]);
#pragma GCC unroll 8
        for (size_t power = 1; power < ErfPolynomial.size(); ++power)
            poly = _mm256_fmadd_ps(poly, t, _mm256_set1_ps(ErfPolynomial[power]));
        poly = _mm256_mul_ps(poly, t);
        // For large |z| the argument falls below the clamp of exp8(), which then returns about
        // 1.6e-38; erf rounds to exactly 1, as it should at that distance.
        const __m256 e = exp8(_mm256_sub_ps(_mm256_setzero_ps(), _mm256_mul_ps(a, a)));
        const __m256 erfAbs = _mm256_fnmadd_ps(poly, e, _mm256_set1_ps(1.0f));
        // erf is odd, so z's sign bit is put on the result. This works with a plain OR because the
        // value for |z| has its sign bit clear, apart from rounding around zero.
        const __m256 erf = _mm256_or_ps(erfAbs, _mm256_and_ps(sign, z));
        _mm256_storeu_ps(x + i, _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(0.5f), v),
                                              _mm256_add_ps(_mm256_set1_ps(1.0f), erf)));
    }
    // The last values use std::erf, so a value's low digits can differ slightly according to
    // whether it fell into a vector step or the tail.
    for (; i < count; ++i)
        x[i] = 0.5f * x[i] * (1.0f + std::erf(x[i] * InverseSqrt2));
}

__attribute__((target("avx512f,avx2,fma,f16c"))) void geluAvx512(float* x, int count) {
    // The sign bit as an integer, because the float forms of AND, OR and AND-NOT at this width
    // belong to AVX512-DQ; the integer forms are in AVX512-F.
    const __m512i sign = _mm512_set1_epi32(static_cast<int>(0x80000000u));
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512 v = _mm512_loadu_ps(x + i);
        const __m512 z = _mm512_mul_ps(v, _mm512_set1_ps(InverseSqrt2));
        const __m512 a =
            _mm512_castsi512_ps(_mm512_maskz_andnot_epi32(0xffff, sign, _mm512_castps_si512(z)));
        const __m512 t = _mm512_div_ps(
            _mm512_set1_ps(1.0f), _mm512_fmadd_ps(a, _mm512_set1_ps(ErfT), _mm512_set1_ps(1.0f)));
        __m512 poly = _mm512_set1_ps(ErfPolynomial[0]);
#pragma GCC unroll 8
        for (size_t power = 1; power < ErfPolynomial.size(); ++power)
            poly = _mm512_fmadd_ps(poly, t, _mm512_set1_ps(ErfPolynomial[power]));
        poly = _mm512_mul_ps(poly, t);
        const __m512 e = exp16(_mm512_sub_ps(_mm512_setzero_ps(), _mm512_mul_ps(a, a)));
        const __m512 erfAbs = _mm512_fnmadd_ps(poly, e, _mm512_set1_ps(1.0f));
        const __m512 erf = _mm512_castsi512_ps(
            _mm512_maskz_or_epi32(0xffff, _mm512_castps_si512(erfAbs),
                                  _mm512_maskz_and_epi32(0xffff, sign, _mm512_castps_si512(z))));
        _mm512_storeu_ps(x + i, _mm512_mul_ps(_mm512_mul_ps(_mm512_set1_ps(0.5f), v),
                                              _mm512_add_ps(_mm512_set1_ps(1.0f), erf)));
    }
    // Up to 15 values are left. The AVX2 version takes eight of them in a vector if there are that
    // many and the rest through std::erf; with none left it does nothing.
    geluAvx(x + i, count - i);
}

} // namespace

namespace WhisperKernels {

// Replaces the values in place. Only the plain version uses std::erf throughout, so the sets agree
// to the accuracy of the approximation and not bit for bit.
void gelu(float* x, int count, WhisperInstructions instructions) {
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
    case WhisperInstructions::avx512:
        geluAvx512(x, count);
        return;
    case WhisperInstructions::avx2:
        geluAvx(x, count);
        return;
    case WhisperInstructions::plain:
        for (int i = 0; i < count; ++i)
            x[i] = 0.5f * x[i] * (1.0f + std::erf(x[i] * InverseSqrt2));
        return;
    }
}

// `size` must be at least 1, since the sum and the squares are divided by it. `weight` and `bias`
// hold one value for each value of the row.
void layerNorm(const float* row, int size, const float* weight, const float* bias, float* out,
               WhisperInstructions instructions) {
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
    case WhisperInstructions::avx512:
        layerNormAvx512(row, size, weight, bias, out);
        return;
    case WhisperInstructions::avx2:
        layerNormAvx2(row, size, weight, bias, out);
        return;
    case WhisperInstructions::plain: {
        // The plain parts run from 0 over the whole row, the same functions that finish the vector
        // versions' rows.
        const auto mean = static_cast<float>(sumFrom(row, 0, size) / size);
        const float scale = layerNormScale(squaresFrom(row, 0, size, mean), size);
        normaliseFrom(row, 0, size, mean, scale, weight, bias, out);
        return;
    }
    }
}

void addScaled(float* target, const float* source, float scale, int count,
               WhisperInstructions instructions) {
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
    case WhisperInstructions::avx512:
        addScaledAvx512(target, source, scale, count);
        return;
    case WhisperInstructions::avx2:
        addScaledAvx(target, source, scale, count);
        return;
    case WhisperInstructions::plain:
        for (int i = 0; i < count; ++i)
            target[i] += scale * source[i];
        return;
    }
}

void scaledDots(const float* x, const float* rows, size_t ld, int count, int size, int groups,
                float scale, float* out, size_t outStride, WhisperInstructions instructions) {
    // No AVX-512 version here: those sets take the AVX2 dot product, so avx2, avx512 and
    // avx512vnni give the same bits.
    if (instructions == WhisperInstructions::plain)
        scaledDotsWith<dotPlain>(x, rows, ld, count, size, groups, scale, out, outStride);
    else
        scaledDotsWith<dotF32Avx>(x, rows, ld, count, size, groups, scale, out, outStride);
}

void weightedSum(const float* rows, size_t ld, const float* weights, size_t weightStride, int count,
                 int size, int groups, float* out, WhisperInstructions instructions) {
    // Split like scaledDots(): one plain version, and the AVX2 addition for all the vector sets.
    if (instructions == WhisperInstructions::plain)
        weightedSumWith<addScaledPlain>(rows, ld, weights, weightStride, count, size, groups, out);
    else
        weightedSumWith<addScaledAvx>(rows, ld, weights, weightStride, count, size, groups, out);
}

void convertHalves(const uint16_t* in, float* out, int count, WhisperInstructions instructions) {
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
    case WhisperInstructions::avx512:
        convertHalvesAvx512(in, out, count);
        return;
    case WhisperInstructions::avx2:
        convertHalvesF16c(in, out, count);
        return;
    case WhisperInstructions::plain:
        for (int i = 0; i < count; ++i)
            out[i] = Ggml::halfToFloat(loadHalf(in + i));
        return;
    }
}

// `in` and `out` hold `count` values each. The AVX-512 sets share the eight-lane version.
void convertToHalves(const float* in, uint16_t* out, int count, WhisperInstructions instructions) {
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
    case WhisperInstructions::avx512:
    case WhisperInstructions::avx2:
        convertToHalvesF16c(in, out, count);
        return;
    case WhisperInstructions::plain:
        for (int i = 0; i < count; ++i)
            out[i] = Ggml::floatToHalf(in[i]);
        return;
    }
}

float dotHalf(const uint16_t* w, const float* x, int count, WhisperInstructions instructions) {
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
    case WhisperInstructions::avx512:
        return dotHalfAvx512(w, x, count);
    case WhisperInstructions::avx2:
        return dotHalfF16c(w, x, count);
    case WhisperInstructions::plain:
        break;
    }
    // The plain sum runs in one chain from first to last, so it can differ in the last bits from
    // the vector versions, which add in several chains.
    float total = 0.0f;
    for (int i = 0; i < count; ++i)
        total += Ggml::halfToFloat(loadHalf(w + i)) * x[i];
    return total;
}

void dotHalves(const uint16_t* first, const uint16_t* second, const float* x, int count, float* out,
               WhisperInstructions instructions) {
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
    case WhisperInstructions::avx512:
        dotHalvesAvx512(first, second, x, count, out);
        return;
    case WhisperInstructions::avx2:
        dotHalvesF16c(first, second, x, count, out);
        return;
    case WhisperInstructions::plain:
        // Two single calls, so each result equals that of dotHalf() by construction; the vector
        // versions get there by keeping the same chains.
        out[0] = dotHalf(first, x, count, instructions);
        out[1] = dotHalf(second, x, count, instructions);
        return;
    }
}

float dot(const float* w, const float* x, int count, WhisperInstructions instructions) {
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
    case WhisperInstructions::avx512:
        return dotF32Avx512(w, x, count);
    case WhisperInstructions::avx2:
        return dotF32Avx(w, x, count);
    case WhisperInstructions::plain:
        break;
    }
    float total = 0.0f;
    for (int i = 0; i < count; ++i)
        total += w[i] * x[i];
    return total;
}

double logSumExp(const float* values, int count, WhisperInstructions instructions) {
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
    case WhisperInstructions::avx512:
    case WhisperInstructions::avx2: {
        // With the maximum taken out, the largest term is 1, so the sum is at least 1 and nothing
        // overflows. Two values of 1000 give 1000 + ln 2, about 1000.693, where e^1000 itself
        // would be infinite.
        const float top = largestAvx2(values, count);
        return top + std::log(sumExpAvx2(values, count, top));
    }
    case WhisperInstructions::plain:
        break;
    }
    // Reads through the iterator that max_element returns, so `count` has to be at least 1.
    const float top = *std::max_element(values, values + count);
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += std::exp(static_cast<double>(values[i] - top));
    return top + std::log(sum);
}

// Replaces each value by e^(value − maximum) and returns the sum; the maximum itself is not
// reported. Dividing by the sum turns the row into a softmax, as softmax() does.
double exponentials(float* row, int size, WhisperInstructions instructions) {
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
    case WhisperInstructions::avx512:
        return exponentialsAvx512(row, size);
    case WhisperInstructions::avx2:
        return exponentialsAvx2(row, size);
    case WhisperInstructions::plain:
        break;
    }
    // The row must not be empty, as in logSumExp().
    const float top = *std::max_element(row, row + size);
    double sum = 0.0;
    for (int i = 0; i < size; ++i) {
        row[i] = std::exp(row[i] - top);
        sum += row[i];
    }
    return sum;
}

double blockExponentials(float* row, int size, float scale, float& top,
                         WhisperInstructions instructions) {
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
    case WhisperInstructions::avx512:
        return blockExponentialsAvx512(row, size, scale, top);
    case WhisperInstructions::avx2:
        return blockExponentialsAvx2(row, size, scale, top);
    case WhisperInstructions::plain:
        break;
    }
    // The old `top` takes part in the maximum, so a value handed in above the row's own makes all
    // exponentials smaller than 1. The raised value goes back to the caller, who needs it to
    // compare this row's sum with others.
    top = std::max(top, *std::max_element(row, row + size));
    double sum = 0.0;
    for (int i = 0; i < size; ++i) {
        row[i] = std::exp((row[i] - top) * scale);
        sum += row[i];
    }
    return sum;
}

void mergeExponentials(const float* tops, const float* sums, const float* values, size_t stride,
                       int parts, int size, float* out, WhisperInstructions instructions) {
    float top = -std::numeric_limits<float>::infinity();
    for (size_t p = 0; p < static_cast<size_t>(parts); ++p) {
        // A part whose sum is zero has no weight, so its top must not set the common one.
        if (sums[p * stride] > 0.0f)
            top = std::max(top, tops[p * stride]);
    }
    double sum = 0.0;
    for (size_t p = 0; p < static_cast<size_t>(parts); ++p) {
        // Brings the parts to one common top. With tops 0 and −1 and sums 2 and 3 the total is 2 +
        // 0.3679 · 3, about 3.104. The tops are used as exponents as they stand, with no scale
        // applied here.
        if (sums[p * stride] > 0.0f)
            sum += std::exp(static_cast<double>(tops[p * stride]) - top) * sums[p * stride];
    }
    // If no part has a positive sum, the result stays all zeros, and the division by `sum` below
    // is never reached.
    std::fill(out, out + size, 0.0f);
    for (size_t p = 0; p < static_cast<size_t>(parts); ++p) {
        // `values` are sums weighted by exponentials that are not normalised yet, so each part is
        // multiplied by its share and divided by the total in one factor. In the example above the
        // factors are about 0.322 and 0.119.
        if (sums[p * stride] > 0.0f)
            addScaled(
                out, values + p * stride,
                static_cast<float>(std::exp(static_cast<double>(tops[p * stride]) - top) / sum),
                size, instructions);
    }
}

// Multiplies in place; the AVX-512 sets share the AVX2 version.
void scale(float* row, int size, float factor, WhisperInstructions instructions) {
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
    case WhisperInstructions::avx512:
    case WhisperInstructions::avx2:
        scaleAvx2(row, size, factor);
        return;
    case WhisperInstructions::plain:
        for (int i = 0; i < size; ++i)
            row[i] *= factor;
        return;
    }
}

void softmax(float* row, int size, WhisperInstructions instructions) {
    // Has to come first: it replaces the row and gives the sum to divide by. For the scores 0 and
    // ln 3 the row becomes 1/3 and 1, the sum is 4/3, and scaling by 0.75 gives 0.25 and 0.75. The
    // maximum contributes 1, so the sum is not zero.
    const double sum = exponentials(row, size, instructions);
    scale(row, size, static_cast<float>(1.0 / sum), instructions);
}

// `scores` receives `count` rows of AttentionLanes values, and all lanes are computed and written
// however many queries are in use, so `queries` and `tops` must cover a whole group. `reach`
// counts from this block's first key, not from the first key of the sequence.
void attentionScores(const float* keys, size_t ld, int count, int size, const float* queries,
                     int reach, float* scores, float* tops, WhisperInstructions instructions) {
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
    case WhisperInstructions::avx512:
        attentionScoresAvx512(keys, ld, count, size, queries, reach, scores, tops);
        return;
    case WhisperInstructions::avx2:
        attentionScoresAvx2(keys, ld, count, size, queries, reach, scores, tops);
        return;
    case WhisperInstructions::plain:
        break;
    }
    for (int j = 0; j < count; ++j) {
        float* row = scores + static_cast<size_t>(j) * AttentionLanes;
        for (int l = 0; l < AttentionLanes; ++l) {
            const float* query = queries + laneOffset(l, size);
            float sum = 0.0f;
            // Query values lie 32 apart, as a panel interleaves its lanes; the values of a key lie
            // side by side.
            for (int d = 0; d < size; ++d)
                sum += keys[static_cast<size_t>(j) * ld + d] * query[static_cast<size_t>(d) * 32];
            row[l] = sum;
            // The rule the vector versions build their masks from: lane l sees the keys before
            // reach + l. Unseen scores are written but leave the top alone.
            if (j < reach + l)
                tops[l] = std::max(tops[l], sum);
        }
    }
}

// `tops` and `reach` must be the ones the scores were made with: `tops` at least as large as each
// seen score, and `reach` counted from the same key. The scores are overwritten by the weights, so
// a second call on the same block would take exponentials of weights.
void attentionExponentials(float* scores, int count, const float* tops, float scale, int reach,
                           double* sums, WhisperInstructions instructions) {
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
    case WhisperInstructions::avx512:
        attentionExponentialsAvx512(scores, count, tops, scale, reach, sums);
        return;
    case WhisperInstructions::avx2:
        attentionExponentialsAvx2(scores, count, tops, scale, reach, sums);
        return;
    case WhisperInstructions::plain:
        break;
    }
    std::fill(sums, sums + AttentionLanes, 0.0);
    for (int j = 0; j < count; ++j) {
        float* row = scores + static_cast<size_t>(j) * AttentionLanes;
        for (int l = 0; l < AttentionLanes; ++l) {
            // An unseen key gets exactly zero, so attentionValues() can run over all the keys of a
            // block without masks.
            row[l] = j < reach + l ? std::exp((row[l] - tops[l]) * scale) : 0.0f;
            sums[l] += row[l];
        }
    }
}

// Lane i of the weights makes row i of `out`. The weights are used as they come, so dividing by
// the sums of attentionExponentials() is left to the caller. For several blocks of keys,
// `accumulate` is false for the first and true for the later ones.
void attentionValues(const float* weights, int rows, int count, const float* values,
                     size_t rowStride, size_t panelStride, int size, float* out, size_t ldo,
                     bool accumulate, WhisperInstructions instructions) {
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
    case WhisperInstructions::avx512:
        attentionValueTiles<ValueRows, 32, ValueTileAvx512>(
            weights, rows, count, values, rowStride, panelStride, size, out, ldo, accumulate);
        return;
    case WhisperInstructions::avx2:
        attentionValueTiles<Avx2ValueRows, 16, ValueTileAvx2>(
            weights, rows, count, values, rowStride, panelStride, size, out, ldo, accumulate);
        return;
    case WhisperInstructions::plain:
        break;
    }
    for (int i = 0; i < rows; ++i) {
        for (int c = 0; c < size; ++c) {
            // Column c lies in panel c / 32 at offset c % 32, and consecutive keys are `rowStride`
            // apart: column 40 is found at panelStride + 8.
            const float* value = values + static_cast<size_t>(c / 32) * panelStride + c % 32;
            float sum = 0.0f;
            for (int j = 0; j < count; ++j)
                sum += weights[static_cast<size_t>(j) * AttentionLanes + i] *
                       value[static_cast<size_t>(j) * rowStride];
            float& o = out[static_cast<size_t>(i) * ldo + c];
            // The old value is read only when accumulating, so `out` need not be initialised for
            // the first block.
            o = (accumulate ? o : 0.0f) + sum;
        }
    }
}

} // namespace WhisperKernels
