#include "whisper/WhisperAudioAttention.h"

#include "whisper/GgmlTensor.h"
#include "whisper/WhisperKernels.h"
#include "whisper/WhisperThreadPool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <immintrin.h>
#include <limits>
#include <vector>

namespace {

constexpr int Panel = WhisperAudioAttention::PanelFrames;
// Values a merged piece keeps besides its weighted values: the largest score and the sum of the
// exponentials.
constexpr int PartHeader = 2;

// Panels ahead of the one in use whose keys the AVX2 scores ask the memory for: the keys come
// from memory once per token, and the processor's own prefetching leaves that kernel waiting.
constexpr int KeysAhead = 8;
constexpr size_t Line = 64;

// The kernels' loops over arrays of sums are unrolled by name: left as loops, GCC keeps the arrays
// in memory, and every multiply-add waits on the store of the one before it.

// scores[f] = q · key f for the frames of `panels` whole panels starting at `keys`.
__attribute__((target("avx2,fma,f16c"))) void
audioScoresAvx2(const float* q, const uint16_t* keys, int panels, int headSize, float* scores) {
    const size_t panelBytes = static_cast<size_t>(headSize) * Panel * sizeof(uint16_t);
    for (int p = 0; p < panels; ++p) {
        const uint16_t* panel = keys + static_cast<size_t>(p) * headSize * Panel;
        // Prefetches never fault, so those past the last panel need no check; the address is
        // reckoned as a number, as it may lie past the keys.
        const uintptr_t keysAhead = reinterpret_cast<uintptr_t>(panel) + KeysAhead * panelBytes;
        for (size_t line = 0; line < panelBytes; line += Line)
            _mm_prefetch(reinterpret_cast<const char*>(keysAhead + line), _MM_HINT_T0);
        __m256 sums[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(),
                          _mm256_setzero_ps()};
        int d = 0;
        for (; d + 4 <= headSize; d += 4) {
#pragma GCC unroll 4
            for (int j = 0; j < 4; ++j) {
                const __m256 key = _mm256_cvtph_ps(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(panel + (d + j) * Panel)));
                sums[j] = _mm256_fmadd_ps(_mm256_broadcast_ss(q + d + j), key, sums[j]);
            }
        }
        for (; d < headSize; ++d) {
            const __m256 key = _mm256_cvtph_ps(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(panel + d * Panel)));
            sums[0] = _mm256_fmadd_ps(_mm256_broadcast_ss(q + d), key, sums[0]);
        }
        _mm256_storeu_ps(scores + p * Panel, _mm256_add_ps(_mm256_add_ps(sums[0], sums[1]),
                                                           _mm256_add_ps(sums[2], sums[3])));
    }
}

// sum + dimensions d and d + 1 of a panel of keys times theirs of q, eight copies of each in
// `pairs`.
__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma,f16c"))) __m512
addKeyPair(__m512 sum, const float* pairs, const uint16_t* panel, int d) {
    const auto at = static_cast<size_t>(d) * Panel;
    return _mm512_fmadd_ps(
        _mm512_loadu_ps(pairs + at),
        _mm512_maskz_cvtph_ps(0xffff,
                              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(panel + at))),
        sum);
}

// audioScoresAvx2() sixteen lanes at a time: a vector holds two dimensions of a panel side by
// side, each multiplied by its own value of q, eight copies of each in `pairs`. The processor
// prefetches the keys and values well enough by itself here: the prefetches of the AVX2 version
// only slowed the scores.
__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma,f16c"))) void
audioScoresAvx512(const float* q, const uint16_t* keys, int panels, int headSize, float* scores) {
    thread_local std::vector<float> pairs;
    pairs.resize(static_cast<size_t>(headSize) * Panel);
    for (int d = 0; d < headSize; ++d)
        std::fill_n(pairs.data() + static_cast<size_t>(d) * Panel, Panel, q[d]);
    for (int p = 0; p < panels; ++p) {
        const uint16_t* panel = keys + static_cast<size_t>(p) * headSize * Panel;
        __m512 sums[4] = {_mm512_setzero_ps(), _mm512_setzero_ps(), _mm512_setzero_ps(),
                          _mm512_setzero_ps()};
        int d = 0;
        for (; d + 8 <= headSize; d += 8) {
#pragma GCC unroll 4
            for (int j = 0; j < 4; ++j)
                sums[j] = addKeyPair(sums[j], pairs.data(), panel, d + 2 * j);
        }
        for (; d + 2 <= headSize; d += 2)
            sums[0] = addKeyPair(sums[0], pairs.data(), panel, d);
        const __m512d sum = _mm512_castps_pd(
            _mm512_add_ps(_mm512_add_ps(sums[0], sums[1]), _mm512_add_ps(sums[2], sums[3])));
        __m256 lanes = _mm256_add_ps(_mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xff, sum, 0)),
                                     _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xff, sum, 1)));
        if (d < headSize)
            lanes =
                _mm256_fmadd_ps(_mm256_broadcast_ss(q + d),
                                _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(
                                    panel + static_cast<size_t>(d) * Panel))),
                                lanes);
        _mm256_storeu_ps(scores + p * Panel, lanes);
    }
}

void audioScoresPlain(const float* q, const uint16_t* keys, int panels, int headSize,
                      float* scores) {
    for (int f = 0; f < panels * Panel; ++f) {
        const uint16_t* key = keys + static_cast<size_t>(f / Panel) * headSize * Panel + f % Panel;
        float sum = 0.0f;
        for (int d = 0; d < headSize; ++d)
            sum += q[d] * Ggml::halfToFloat(key[d * Panel]);
        scores[f] = sum;
    }
}

// out[d] = Σ_f weights[f] · value f [d] over `frames` value rows of headSize at `values`.
__attribute__((target("avx2,fma,f16c"))) void audioValuesAvx2(const float* weights,
                                                              const uint16_t* values, int frames,
                                                              int headSize, float* out) {
    constexpr int Wide = 8 * 8;
    int first = 0;
    for (; first + Wide <= headSize; first += Wide) {
        __m256 sums[8];
#pragma GCC unroll 8
        for (__m256& sum : sums)
            sum = _mm256_setzero_ps();
        for (int f = 0; f < frames; ++f) {
            const __m256 weight = _mm256_broadcast_ss(weights + f);
            const uint16_t* row = values + static_cast<size_t>(f) * headSize + first;
#pragma GCC unroll 8
            for (int j = 0; j < 8; ++j)
                sums[j] = _mm256_fmadd_ps(
                    weight,
                    _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 8 * j))),
                    sums[j]);
        }
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j)
            _mm256_storeu_ps(out + first + 8 * j, sums[j]);
    }
    for (; first + 8 <= headSize; first += 8) {
        __m256 sum = _mm256_setzero_ps();
        for (int f = 0; f < frames; ++f)
            sum = _mm256_fmadd_ps(_mm256_broadcast_ss(weights + f),
                                  _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(
                                      values + static_cast<size_t>(f) * headSize + first))),
                                  sum);
        _mm256_storeu_ps(out + first, sum);
    }
    for (; first < headSize; ++first) {
        float sum = 0.0f;
        for (int f = 0; f < frames; ++f)
            sum +=
                weights[f] * Ggml::halfToFloat(values[static_cast<size_t>(f) * headSize + first]);
        out[first] = sum;
    }
}

// sum + weights[f] · lanes `lanes` of value row f from dimension `first` on.
__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma,f16c"))) __m512
addWeightedValues(__m512 sum, const float* weights, const uint16_t* values, int headSize, int f,
                  int first, __mmask16 lanes) {
    return _mm512_fmadd_ps(
        _mm512_set1_ps(weights[f]),
        _mm512_maskz_cvtph_ps(
            lanes,
            _mm256_maskz_loadu_epi16(lanes, values + static_cast<size_t>(f) * headSize + first)),
        sum);
}

// audioValuesAvx2() sixteen lanes at a time, a value row's first 64 dimensions in four vectors and
// the rest through masks. The frames go in pairs into two sets of sums, added at the end, so that
// eight chains of additions keep the multiply-adds busy.
__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma,f16c"))) void
audioValuesAvx512(const float* weights, const uint16_t* values, int frames, int headSize,
                  float* out) {
    constexpr int Wide = 4 * 16;
    int first = 0;
    for (; first + Wide <= headSize; first += Wide) {
        __m512 even[4];
        __m512 odd[4];
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            even[j] = _mm512_setzero_ps();
            odd[j] = _mm512_setzero_ps();
        }
        int f = 0;
        for (; f + 2 <= frames; f += 2) {
#pragma GCC unroll 4
            for (int j = 0; j < 4; ++j) {
                even[j] = addWeightedValues(even[j], weights, values, headSize, f, first + 16 * j,
                                            0xffff);
                odd[j] = addWeightedValues(odd[j], weights, values, headSize, f + 1, first + 16 * j,
                                           0xffff);
            }
        }
        if (f < frames) {
#pragma GCC unroll 4
            for (int j = 0; j < 4; ++j)
                even[j] = addWeightedValues(even[j], weights, values, headSize, f, first + 16 * j,
                                            0xffff);
        }
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j)
            _mm512_storeu_ps(out + first + 16 * j, _mm512_add_ps(even[j], odd[j]));
    }
    for (; first < headSize; first += 16) {
        const auto lanes = static_cast<__mmask16>(
            first + 16 <= headSize ? 0xffff : (1u << (headSize - first)) - 1);
        __m512 even = _mm512_setzero_ps();
        __m512 odd = _mm512_setzero_ps();
        int f = 0;
        for (; f + 2 <= frames; f += 2) {
            even = addWeightedValues(even, weights, values, headSize, f, first, lanes);
            odd = addWeightedValues(odd, weights, values, headSize, f + 1, first, lanes);
        }
        if (f < frames)
            even = addWeightedValues(even, weights, values, headSize, f, first, lanes);
        _mm512_mask_storeu_ps(out + first, lanes, _mm512_add_ps(even, odd));
    }
}

void audioValuesPlain(const float* weights, const uint16_t* values, int frames, int headSize,
                      float* out) {
    std::fill(out, out + headSize, 0.0f);
    for (int f = 0; f < frames; ++f) {
        const uint16_t* row = values + static_cast<size_t>(f) * headSize;
        for (int d = 0; d < headSize; ++d)
            out[d] += weights[f] * Ggml::halfToFloat(row[d]);
    }
}

void audioScores(const float* q, const uint16_t* keys, int panels, int headSize, float* scores,
                 WhisperInstructions instructions) {
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
    case WhisperInstructions::avx512:
        audioScoresAvx512(q, keys, panels, headSize, scores);
        return;
    case WhisperInstructions::avx2:
        audioScoresAvx2(q, keys, panels, headSize, scores);
        return;
    case WhisperInstructions::plain:
        audioScoresPlain(q, keys, panels, headSize, scores);
        return;
    }
}

void audioValues(const float* weights, const uint16_t* values, int frames, int headSize, float* out,
                 WhisperInstructions instructions) {
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
    case WhisperInstructions::avx512:
        audioValuesAvx512(weights, values, frames, headSize, out);
        return;
    case WhisperInstructions::avx2:
        audioValuesAvx2(weights, values, frames, headSize, out);
        return;
    case WhisperInstructions::plain:
        audioValuesPlain(weights, values, frames, headSize, out);
        return;
    }
}

} // namespace

int WhisperAudioAttention::paddedFrames() const {
    return (m_frames + Panel - 1) / Panel * Panel;
}

void WhisperAudioAttention::keep(WhisperThreadPool& pool, const float* keys, const float* values,
                                 int frames, int heads, int headSize) {
    m_frames = frames;
    m_heads = heads;
    m_headSize = headSize;
    const size_t state = static_cast<size_t>(heads) * headSize;
    const auto padded = static_cast<size_t>(paddedFrames());
    // A buffer whose last huge page it would fill half or more takes whole huge pages: the system
    // backs only whole ones with a huge page, and the rest of a buffer on 4 KB pages cost a
    // token's attention a few per cent in page walks. A tail that fills less stays on small
    // pages, where a huge page would hold mostly memory nothing uses (small's 2.3 MB buffers).
    const auto reserveWholePages = [](WhisperGemm::Halves& halves, size_t count) {
        const size_t bytes = count * sizeof(uint16_t);
        if (bytes >= WhisperGemm::HugePage &&
            bytes % WhisperGemm::HugePage >= WhisperGemm::HugePage / 2)
            halves.reserve((bytes + WhisperGemm::HugePage - 1) / WhisperGemm::HugePage *
                           WhisperGemm::HugePage / sizeof(uint16_t));
    };
    reserveWholePages(m_keys, padded * state);
    reserveWholePages(m_values, static_cast<size_t>(frames) * state);
    m_keys.assign(padded * state, 0);
    m_values.resize(static_cast<size_t>(frames) * state);
    pool.parallelFor(padded / Panel, 4, [&](size_t begin, size_t end) {
        std::vector<float> panel(static_cast<size_t>(headSize) * Panel);
        for (size_t p = begin; p < end; ++p) {
            const size_t first = p * Panel;
            const int count = std::min(Panel, frames - static_cast<int>(first));
            for (size_t h = 0; h < static_cast<size_t>(heads); ++h) {
                std::fill(panel.begin(), panel.end(), 0.0f);
                for (int f = 0; f < count; ++f) {
                    const float* key = keys + (first + f) * state + h * headSize;
                    for (int d = 0; d < headSize; ++d)
                        panel[static_cast<size_t>(d) * Panel + f] = key[d];
                }
                WhisperKernels::convertToHalves(panel.data(),
                                                m_keys.data() + (h * padded + first) * headSize,
                                                headSize * Panel);
                for (int f = 0; f < count; ++f)
                    WhisperKernels::convertToHalves(
                        values + (first + f) * state + h * headSize,
                        m_values.data() + (h * frames + first + f) * headSize, headSize);
            }
        }
    });
}

void WhisperAudioAttention::release() {
    WhisperGemm::Halves().swap(m_keys);
    WhisperGemm::Halves().swap(m_values);
    m_frames = 0;
}

size_t WhisperAudioAttention::bytes() const {
    return (m_keys.size() + m_values.size()) * sizeof(uint16_t);
}

void WhisperAudioAttention::attend(WhisperThreadPool& pool, const float* q, int ldq, int nq,
                                   float* out, int ldo, std::vector<float>& scratch,
                                   WhisperInstructions instructions) const {
    const int parts = (m_frames + PartFrames - 1) / PartFrames;
    const auto partSize = static_cast<size_t>(m_headSize + PartHeader);
    const auto padded = static_cast<size_t>(paddedFrames());
    // The scores of every query row, head and frame, then each part's results.
    const size_t scoresSize = static_cast<size_t>(nq) * m_heads * padded;
    scratch.resize(scoresSize + static_cast<size_t>(nq) * m_heads * parts * partSize);
    float* const allScores = scratch.data();
    float* const partials = scratch.data() + scoresSize;
    const float scale = 1.0f / std::sqrt(static_cast<float>(m_headSize));
    const auto pieces = static_cast<size_t>(m_heads) * parts;
    const auto scoresOf = [&](int i, size_t h, size_t first) {
        return allScores + (static_cast<size_t>(i) * m_heads + h) * padded + first;
    };
    const auto partialOf = [&](int i, size_t h, size_t part) {
        return partials + ((static_cast<size_t>(i) * m_heads + h) * parts + part) * partSize;
    };
    const auto framesOf = [&](size_t part) {
        return std::min(PartFrames, m_frames - static_cast<int>(part) * PartFrames);
    };
    // Each part's exponentials are taken around its own largest score; the merge brings them to
    // the head's largest. A head is merged by the piece that finishes its last part, in the
    // round, while the other threads still attend to other heads.
    const auto merge = [&](size_t h) {
        for (int i = 0; i < nq; ++i) {
            const float* head = partialOf(i, h, 0);
            WhisperKernels::mergeExponentials(
                head, head + 1, head + PartHeader, partSize, parts, m_headSize,
                out + static_cast<size_t>(i) * ldo + h * m_headSize, instructions);
        }
    };
    std::vector<std::atomic<int>> partsDone(static_cast<size_t>(m_heads));
    pool.parallelForShrinking(pieces, 1, [&](size_t begin, size_t end) {
        thread_local std::vector<float> query;
        query.resize(static_cast<size_t>(m_headSize));
        // The range's parts lie one after another in the keys and in the values, so its scores
        // from all its keys and then its weighted values from all its values read each one
        // stream. Keys and values a part at a time switched between the two every 32 KB, and a
        // 2-thread token was 2 to 4 % slower (large-v3-turbo, Zen 5).
        for (size_t piece = begin; piece < end; ++piece) {
            const size_t h = piece / parts;
            const size_t part = piece % parts;
            const size_t first = part * PartFrames;
            const uint16_t* keys = m_keys.data() + (h * padded + first) * m_headSize;
            for (int i = 0; i < nq; ++i) {
                const float* row = q + static_cast<size_t>(i) * ldq + h * m_headSize;
                for (int d = 0; d < m_headSize; ++d)
                    query[d] = scale * row[d];
                audioScores(query.data(), keys, (framesOf(part) + Panel - 1) / Panel, m_headSize,
                            scoresOf(i, h, first), instructions);
            }
        }
        for (size_t piece = begin; piece < end; ++piece) {
            const size_t h = piece / parts;
            const size_t part = piece % parts;
            const size_t first = part * PartFrames;
            const int count = framesOf(part);
            const uint16_t* values =
                m_values.data() + (h * static_cast<size_t>(m_frames) + first) * m_headSize;
            for (int i = 0; i < nq; ++i) {
                float* scores = scoresOf(i, h, first);
                float* partial = partialOf(i, h, part);
                partial[0] = -std::numeric_limits<float>::infinity();
                partial[1] = static_cast<float>(WhisperKernels::blockExponentials(
                    scores, count, 1.0f, partial[0], instructions));
                audioValues(scores, values, count, m_headSize, partial + PartHeader, instructions);
            }
            // The parts of the head that this range holds, counted at its last one here.
            if (piece + 1 == end || (piece + 1) % parts == 0) {
                const auto finished = static_cast<int>(piece + 1 - std::max(begin, h * parts));
                if (partsDone[h].fetch_add(finished, std::memory_order_acq_rel) + finished == parts)
                    merge(h);
            }
        }
    });
}
