#include "whisper/WhisperGemm.h"

#include "whisper/WhisperInstructions.h"
#include "whisper/WhisperThreadPool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <limits>
#include <sys/mman.h>
#include <utility>

namespace {

using WhisperGemm::PanelWidth;

// Rows of a per AVX-512 kernel: 2 × 12 accumulators and two B vectors in registers.
constexpr int Avx512Rows = 12;
// AVX2 kernels take half a panel (16 columns) and 6 rows: 12 accumulators of 16 registers.
constexpr int Avx2Rows = 6;
constexpr int HalfPanel = PanelWidth / 2;
// Values of k per pass: within these bounds, a multiple of DepthStep.
constexpr int FewestDepth = 64;
constexpr int MostDepth = 2048;
constexpr int DepthStep = 64;
// Tiles of multiply(): about this many x rows on average (runTiles() makes the first row tiles
// taller, the last shorter) and at most MostTilePanels panels.
constexpr int TileRows = 384;
constexpr int MostTilePanels = 8;
// How far tiling() looks beyond the fewest row tiles, in tiles per thread.
constexpr int ExtraRowTilesPerThread = 4;
// Tiles per thread at least, with more than one thread and work enough: threads come free at
// different times (a core the host slows for a while, a worker woken late), and what the others
// wait for at the end is then a small tile.
constexpr int LeastTilesPerThread = 16;
// Columns packPanel() moves at a time.
constexpr int PackColumns = 8;

// One kernel call: c[rows × columns] = a[rows × depth] · b[depth × columns], plus c's own values
// when `accumulate`, plus `bias` (columns values) on every row when given.
struct Block {
    const float* a;
    size_t lda;
    const float* b;
    size_t ldb;
    int depth;
    float* c;
    size_t ldc;
    bool accumulate;
    const float* bias;
    int columns;
};

__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma"))) __mmask16 columnMask(int columns) {
    if (columns >= 16)
        return 0xffff;
    return columns <= 0 ? 0 : static_cast<__mmask16>((1u << columns) - 1u);
}

// The sums of an AVX-512 kernel's Rows rows × 32 columns start from the bias. c's own values are
// added after the steps, asked for now, as in kernelAvx2: loaded first, they would hold every
// multiply-add of the call until they arrived. A row of c is two lines.
template <int Rows>
__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma"), always_inline)) inline void
startSums(const float* bias, __mmask16 low, __mmask16 high, const float* c, size_t ldc,
          bool accumulate, __m512 (&left)[Rows], __m512 (&right)[Rows]) {
    const __m512 biasLeft =
        bias != nullptr ? _mm512_maskz_loadu_ps(low, bias) : _mm512_setzero_ps();
    const __m512 biasRight =
        bias != nullptr ? _mm512_maskz_loadu_ps(high, bias + 16) : _mm512_setzero_ps();
#pragma GCC unroll 16
    for (int r = 0; r < Rows; ++r) {
        left[r] = biasLeft;
        right[r] = biasRight;
        if (accumulate) {
            const float* row = c + r * ldc;
            _mm_prefetch(reinterpret_cast<const char*>(row), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(row + 16), _MM_HINT_T0);
        }
    }
}

// Adds c's own values when `accumulate` and stores the sums; Edge through the masks.
template <int Rows, bool Edge>
__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma"), always_inline)) inline void
storeSums(__m512 (&left)[Rows], __m512 (&right)[Rows], __mmask16 low, __mmask16 high, float* c,
          size_t ldc, bool accumulate) {
#pragma GCC unroll 16
    for (int r = 0; r < Rows; ++r) {
        float* row = c + r * ldc;
        if (accumulate) {
            left[r] = _mm512_add_ps(left[r], _mm512_maskz_loadu_ps(low, row));
            right[r] = _mm512_add_ps(right[r], _mm512_maskz_loadu_ps(high, row + 16));
        }
        if (Edge) {
            _mm512_mask_storeu_ps(row, low, left[r]);
            _mm512_mask_storeu_ps(row + 16, high, right[r]);
        } else {
            _mm512_storeu_ps(row, left[r]);
            _mm512_storeu_ps(row + 16, right[r]);
        }
    }
}

// Rows × 32 columns; Edge loads and stores fewer columns through masks.
template <int Rows, bool Edge>
__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma"))) void kernelAvx512(const Block& k) {
    const __mmask16 low = Edge ? columnMask(k.columns) : 0xffff;
    const __mmask16 high = Edge ? columnMask(k.columns - 16) : 0xffff;
    __m512 left[Rows];
    __m512 right[Rows];
    startSums<Rows>(k.bias, low, high, k.c, k.ldc, k.accumulate, left, right);
    // Rows 3t, 3t + 1 and 3t + 2 of a at bases[t], bases[t] + lda and bases[t] + 2 lda: each
    // broadcast is one load, and the four pointers, the strides and b stay in general registers
    // (a pointer per row would not fit, and some would be reloaded at every step).
    constexpr int Bases = (Rows + 2) / 3;
    const float* bases[Bases];
#pragma GCC unroll 8
    for (int t = 0; t < Bases; ++t)
        bases[t] = k.a + 3 * t * k.lda;
    const size_t lda = k.lda;
    const float* b = k.b;
    const float* const end = b + static_cast<size_t>(k.depth) * k.ldb;
    // The steps unrolled: the FMAs leave room for few other instructions.
#pragma GCC unroll 4
    for (; b != end; b += k.ldb) {
        const __m512 b0 = Edge ? _mm512_maskz_loadu_ps(low, b) : _mm512_loadu_ps(b);
        const __m512 b1 = Edge ? _mm512_maskz_loadu_ps(high, b + 16) : _mm512_loadu_ps(b + 16);
#pragma GCC unroll 16
        for (int r = 0; r < Rows; ++r) {
            const __m512 a = _mm512_set1_ps(bases[r / 3][(r % 3) * lda]);
            left[r] = _mm512_fmadd_ps(a, b0, left[r]);
            right[r] = _mm512_fmadd_ps(a, b1, right[r]);
        }
#pragma GCC unroll 8
        for (int t = 0; t < Bases; ++t)
            ++bases[t];
    }
    storeSums<Rows, Edge>(left, right, low, high, k.c, k.ldc, k.accumulate);
}

__attribute__((target("avx2,fma"))) __m256i laneMask(int columns) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(columns), lanes);
}

// Rows × 16 columns; Edge loads and stores fewer columns through masks.
template <int Rows, bool Edge> __attribute__((target("avx2,fma"))) void kernelAvx2(const Block& k) {
    const __m256i low = laneMask(k.columns);
    const __m256i high = laneMask(k.columns - 8);
    const __m256 biasLeft =
        k.bias != nullptr ? _mm256_maskload_ps(k.bias, low) : _mm256_setzero_ps();
    const __m256 biasRight =
        k.bias != nullptr ? _mm256_maskload_ps(k.bias + 8, high) : _mm256_setzero_ps();
    __m256 left[Rows];
    __m256 right[Rows];
#pragma GCC unroll 8
    // c's own values are added after the steps, asked for now: loaded first, they would hold
    // every FMA of the call until they arrived, often from the third-level cache.
    for (int r = 0; r < Rows; ++r) {
        left[r] = biasLeft;
        right[r] = biasRight;
        if (k.accumulate)
            _mm_prefetch(reinterpret_cast<const char*>(k.c + r * k.ldc), _MM_HINT_T0);
    }
    // Rows 3t … 3t + 2 of a through bases[t] and the row stride, as in kernelAvx512: the steps
    // then need no address arithmetic of their own.
    constexpr int Bases = (Rows + 2) / 3;
    const float* bases[Bases];
#pragma GCC unroll 4
    for (int t = 0; t < Bases; ++t)
        bases[t] = k.a + 3 * t * k.lda;
    const size_t lda = k.lda;
    const float* b = k.b;
    const float* const end = b + static_cast<size_t>(k.depth) * k.ldb;
#pragma GCC unroll 4
    for (; b != end; b += k.ldb) {
        const __m256 b0 = Edge ? _mm256_maskload_ps(b, low) : _mm256_loadu_ps(b);
        const __m256 b1 = Edge ? _mm256_maskload_ps(b + 8, high) : _mm256_loadu_ps(b + 8);
#pragma GCC unroll 8
        for (int r = 0; r < Rows; ++r) {
            const __m256 a = _mm256_broadcast_ss(bases[r / 3] + (r % 3) * lda);
            left[r] = _mm256_fmadd_ps(a, b0, left[r]);
            right[r] = _mm256_fmadd_ps(a, b1, right[r]);
        }
#pragma GCC unroll 4
        for (int t = 0; t < Bases; ++t)
            ++bases[t];
    }
#pragma GCC unroll 8
    for (int r = 0; r < Rows; ++r) {
        float* c = k.c + r * k.ldc;
        if (k.accumulate && Edge) {
            left[r] = _mm256_add_ps(left[r], _mm256_maskload_ps(c, low));
            right[r] = _mm256_add_ps(right[r], _mm256_maskload_ps(c + 8, high));
        } else if (k.accumulate) {
            left[r] = _mm256_add_ps(left[r], _mm256_loadu_ps(c));
            right[r] = _mm256_add_ps(right[r], _mm256_loadu_ps(c + 8));
        }
        if (Edge) {
            _mm256_maskstore_ps(c, low, left[r]);
            _mm256_maskstore_ps(c + 8, high, right[r]);
        } else {
            _mm256_storeu_ps(c, left[r]);
            _mm256_storeu_ps(c + 8, right[r]);
        }
    }
}

void kernelPlain(const Block& k, int rows) {
    for (int r = 0; r < rows; ++r) {
        float* c = k.c + r * k.ldc;
        float sums[PanelWidth] = {};
        for (int i = 0; i < k.depth; ++i) {
            const float a = k.a[r * k.lda + i];
            const float* b = k.b + i * k.ldb;
            for (int j = 0; j < k.columns; ++j)
                sums[j] += a * b[j];
        }
        for (int j = 0; j < k.columns; ++j)
            c[j] = (k.accumulate ? c[j] : 0.0f) + (k.bias != nullptr ? k.bias[j] : 0.0f) + sums[j];
    }
}

using Kernel = void (*)(const Block&);

// The kernels for 1 … Rows rows, full and at the last panel's edge.
template <int Rows> struct KernelTable {
    std::array<Kernel, Rows> full;
    std::array<Kernel, Rows> edge;
};

template <int Rows, template <int, bool> class Maker, size_t... Index>
KernelTable<Rows> kernelTable(std::index_sequence<Index...>) {
    return {{Maker<Index + 1, false>::kernel...}, {Maker<Index + 1, true>::kernel...}};
}

template <int Rows, bool Edge> struct Avx512Kernel {
    static constexpr Kernel kernel = kernelAvx512<Rows, Edge>;
};
template <int Rows, bool Edge> struct Avx2Kernel {
    static constexpr Kernel kernel = kernelAvx2<Rows, Edge>;
};

const KernelTable<Avx512Rows>& avx512Kernels() {
    static const auto table =
        kernelTable<Avx512Rows, Avx512Kernel>(std::make_index_sequence<Avx512Rows>());
    return table;
}

const KernelTable<Avx2Rows>& avx2Kernels() {
    static const auto table =
        kernelTable<Avx2Rows, Avx2Kernel>(std::make_index_sequence<Avx2Rows>());
    return table;
}

// Rows of a per kernel call.
int rowsPerKernel(WhisperInstructions instructions) {
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
    case WhisperInstructions::avx512:
        return Avx512Rows;
    case WhisperInstructions::avx2:
        return Avx2Rows;
    case WhisperInstructions::plain:
        break;
    }
    return 1;
}

// Runs the kernels over one pass of depth: for each group of a's rows, every panel, so that the
// group's values and the panels come from the second-level cache.
void pass(WhisperInstructions instructions, const float* a, size_t lda, int m, int depth,
          const WhisperGemm::Panels& b, int n, float* c, size_t ldc, bool accumulate,
          const float* bias) {
    const int groupRows = rowsPerKernel(instructions);
    for (int first = 0; first < m; first += groupRows) {
        const int rows = std::min(groupRows, m - first);
        for (int column = 0; column < n; column += PanelWidth) {
            Block block{a + static_cast<size_t>(first) * lda,
                        lda,
                        b.data + static_cast<size_t>(column / PanelWidth) * b.panelStride,
                        b.rowStride,
                        depth,
                        c + static_cast<size_t>(first) * ldc + column,
                        ldc,
                        accumulate,
                        bias != nullptr ? bias + column : nullptr,
                        std::min(PanelWidth, n - column)};
            switch (instructions) {
            case WhisperInstructions::avx512vnni:
            case WhisperInstructions::avx512: {
                const auto& table = avx512Kernels();
                (block.columns == PanelWidth ? table.full : table.edge)[rows - 1](block);
                break;
            }
            case WhisperInstructions::avx2: {
                const auto& table = avx2Kernels();
                const int columns = block.columns;
                for (int half = 0; half < columns; half += HalfPanel) {
                    block.columns = std::min(HalfPanel, columns - half);
                    (block.columns == HalfPanel ? table.full : table.edge)[rows - 1](block);
                    block.b += HalfPanel;
                    block.c += HalfPanel;
                    if (block.bias != nullptr)
                        block.bias += HalfPanel;
                }
                break;
            }
            case WhisperInstructions::plain:
                kernelPlain(block, rows);
                break;
            }
        }
    }
}

// Blocks of Transposed × Transposed values that packPanelAvx2() turns in registers.
constexpr int Transposed = 8;

// Rows first … first + 7 of the panel's rows (zero past `count`), columns column … column + 7,
// transposed into the panel: row r and column c go to panel[c · PanelWidth + r].
__attribute__((target("avx2,fma"))) void transposeBlock(const float* rows, size_t ld, int count,
                                                        int first, int column, float* panel) {
    __m256 in[Transposed];
#pragma GCC unroll 8
    for (int i = 0; i < Transposed; ++i)
        in[i] = first + i < count
                    ? _mm256_loadu_ps(rows + static_cast<size_t>(first + i) * ld + column)
                    : _mm256_setzero_ps();
    __m256 pairs[Transposed];
#pragma GCC unroll 4
    for (int i = 0; i < Transposed; i += 2) {
        pairs[i] = _mm256_unpacklo_ps(in[i], in[i + 1]);
        pairs[i + 1] = _mm256_unpackhi_ps(in[i], in[i + 1]);
    }
    __m256 quads[Transposed];
#pragma GCC unroll 2
    for (int i = 0; i < Transposed; i += 4) {
        quads[i] = _mm256_shuffle_ps(pairs[i], pairs[i + 2], _MM_SHUFFLE(1, 0, 1, 0));
        quads[i + 1] = _mm256_shuffle_ps(pairs[i], pairs[i + 2], _MM_SHUFFLE(3, 2, 3, 2));
        quads[i + 2] = _mm256_shuffle_ps(pairs[i + 1], pairs[i + 3], _MM_SHUFFLE(1, 0, 1, 0));
        quads[i + 3] = _mm256_shuffle_ps(pairs[i + 1], pairs[i + 3], _MM_SHUFFLE(3, 2, 3, 2));
    }
    float* target = panel + static_cast<size_t>(column) * PanelWidth + first;
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        _mm256_storeu_ps(target + static_cast<size_t>(j) * PanelWidth,
                         _mm256_permute2f128_ps(quads[j], quads[j + 4], 0x20));
        _mm256_storeu_ps(target + static_cast<size_t>(j + 4) * PanelWidth,
                         _mm256_permute2f128_ps(quads[j], quads[j + 4], 0x31));
    }
}

// packPanel() over `cols` columns, a whole number of blocks: a block of columns at a time for all
// the panel's rows, so that the lines read and written stay in the first-level cache.
__attribute__((target("avx2,fma"))) void packPanelAvx2(const float* rows, size_t ld, int count,
                                                       int cols, float* panel) {
    for (int column = 0; column < cols; column += Transposed) {
        for (int first = 0; first < PanelWidth; first += Transposed)
            transposeBlock(rows, ld, count, first, column, panel);
    }
}

// Columns packPanelAvx512() moves at a time: a panel row's half, one cache line.
constexpr int LineColumns = 16;

// Rows first … first + 15 of the panel's rows (zero past `count`), columns column … column + 15,
// transposed into the panel: each column becomes one line, stored whole, past the caches when
// Streamed. The masked forms: the unmasked ones leave lanes "undefined", which GCC 12 takes for
// uninitialised values.
template <bool Streamed>
__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma"))) void
transposeLines(const float* rows, size_t ld, int count, int first, int column, float* panel) {
    constexpr __mmask16 All = 0xffff;
    __m512 in[LineColumns];
#pragma GCC unroll 16
    for (int i = 0; i < LineColumns; ++i)
        in[i] = first + i < count
                    ? _mm512_loadu_ps(rows + static_cast<size_t>(first + i) * ld + column)
                    : _mm512_setzero_ps();
    // Pairs of rows interleaved, then quads: quads[4q + j] holds, in its 128-bit lane l, column
    // 4l + j of rows 4q … 4q + 3.
    __m512 pairs[LineColumns];
#pragma GCC unroll 8
    for (int i = 0; i < LineColumns; i += 2) {
        pairs[i] = _mm512_maskz_unpacklo_ps(All, in[i], in[i + 1]);
        pairs[i + 1] = _mm512_maskz_unpackhi_ps(All, in[i], in[i + 1]);
    }
    __m512 quads[LineColumns];
#pragma GCC unroll 4
    for (int i = 0; i < LineColumns; i += 4) {
        quads[i] = _mm512_maskz_shuffle_ps(All, pairs[i], pairs[i + 2], _MM_SHUFFLE(1, 0, 1, 0));
        quads[i + 1] =
            _mm512_maskz_shuffle_ps(All, pairs[i], pairs[i + 2], _MM_SHUFFLE(3, 2, 3, 2));
        quads[i + 2] =
            _mm512_maskz_shuffle_ps(All, pairs[i + 1], pairs[i + 3], _MM_SHUFFLE(1, 0, 1, 0));
        quads[i + 3] =
            _mm512_maskz_shuffle_ps(All, pairs[i + 1], pairs[i + 3], _MM_SHUFFLE(3, 2, 3, 2));
    }
    // The lanes gathered: halves[j] columns j and 8 + j of rows 0 … 7, halves[4 + j] columns
    // 4 + j and 12 + j; halves[8 + j] and halves[12 + j] the same of rows 8 … 15.
    __m512 halves[LineColumns];
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        halves[j] =
            _mm512_maskz_shuffle_f32x4(All, quads[j], quads[4 + j], _MM_SHUFFLE(2, 0, 2, 0));
        halves[4 + j] =
            _mm512_maskz_shuffle_f32x4(All, quads[j], quads[4 + j], _MM_SHUFFLE(3, 1, 3, 1));
        halves[8 + j] =
            _mm512_maskz_shuffle_f32x4(All, quads[8 + j], quads[12 + j], _MM_SHUFFLE(2, 0, 2, 0));
        halves[12 + j] =
            _mm512_maskz_shuffle_f32x4(All, quads[8 + j], quads[12 + j], _MM_SHUFFLE(3, 1, 3, 1));
    }
    float* target = panel + static_cast<size_t>(column) * PanelWidth + first;
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        const __m512 lines[4] = {
            _mm512_maskz_shuffle_f32x4(All, halves[j], halves[8 + j], _MM_SHUFFLE(2, 0, 2, 0)),
            _mm512_maskz_shuffle_f32x4(All, halves[4 + j], halves[12 + j], _MM_SHUFFLE(2, 0, 2, 0)),
            _mm512_maskz_shuffle_f32x4(All, halves[j], halves[8 + j], _MM_SHUFFLE(3, 1, 3, 1)),
            _mm512_maskz_shuffle_f32x4(All, halves[4 + j], halves[12 + j],
                                       _MM_SHUFFLE(3, 1, 3, 1))};
#pragma GCC unroll 4
        for (int l = 0; l < 4; ++l) {
            float* line = target + static_cast<size_t>(4 * l + j) * PanelWidth;
            if (Streamed)
                _mm512_stream_ps(line, lines[l]);
            else
                _mm512_storeu_ps(line, lines[l]);
        }
    }
}

// packPanel() over `cols` columns, a whole number of lines; Streamed needs `panel` on a cache
// line. Streamed stores are fenced before it returns, so that the panel is written for whichever
// thread reads it once the packing is known to be done.
template <bool Streamed>
__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma"))) void
packPanelAvx512(const float* rows, size_t ld, int count, int cols, float* panel) {
    for (int column = 0; column < cols; column += LineColumns) {
        for (int first = 0; first < PanelWidth; first += LineColumns)
            transposeLines<Streamed>(rows, ld, count, first, column, panel);
    }
    if (Streamed)
        _mm_sfence();
}

// ---- The integer road --------------------------------------------------------------------------

constexpr int IntegerPairs = WhisperGemm::IntegerBlock / 2;
// 32-bit words of a block of an integer panel before its scales.
constexpr size_t IntegerWords = static_cast<size_t>(IntegerPairs) * PanelWidth;
constexpr size_t IntegerBlockBytes = (IntegerWords + PanelWidth) * sizeof(float);
// Rows of x per integer kernel call: 2 × 6 integer sums of a block and 2 × 6 f32 sums stay in
// registers. One core, 1500 × 1280 by 1280 × 1280: 6 rows 1.41 times the f32 kernel's rate, 7
// rows 1.44, 12 rows with the f32 sums in c 1.29.
constexpr int VnniRows = 6;

// One integer kernel call: c[rows × columns] = x's rows · a panel over `blocks` blocks, plus c's
// own values when `accumulate`, plus `bias` (columns values) on every row when given.
struct IntegerCall {
    const int16_t* a;
    const float* scales;
    int blocks;
    const std::byte* b;
    float* c;
    size_t ldc;
    bool accumulate;
    const float* bias;
    int columns;
};

// Rows × 32 columns: a block's products in 32-bit integers, 16 vpdpwssd steps (the first a
// vpmaddwd, which needs no zeroed sums), then into the f32 sums times both scales. The columns
// past the last weight row hold zeros, so only c and the bias go through masks at the edge.
template <int Rows, bool Edge>
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vnni,avx2,fma"))) void
integerKernelVnni(const IntegerCall& k) {
    const __mmask16 low = Edge ? columnMask(k.columns) : 0xffff;
    const __mmask16 high = Edge ? columnMask(k.columns - 16) : 0xffff;
    __m512 left[Rows];
    __m512 right[Rows];
    startSums<Rows>(k.bias, low, high, k.c, k.ldc, k.accumulate, left, right);
    const size_t lda = static_cast<size_t>(k.blocks) * WhisperGemm::IntegerBlock;
    const std::byte* block = k.b;
    for (int b = 0; b < k.blocks; ++b, block += IntegerBlockBytes) {
        const int16_t* a = k.a + static_cast<size_t>(b) * WhisperGemm::IntegerBlock;
        __m512i sumsLeft[Rows];
        __m512i sumsRight[Rows];
#pragma GCC unroll 16
        for (int p = 0; p < IntegerPairs; ++p) {
            const std::byte* words = block + static_cast<size_t>(p) * PanelWidth * sizeof(float);
            const __m512i b0 = _mm512_loadu_si512(words);
            const __m512i b1 = _mm512_loadu_si512(words + 64);
#pragma GCC unroll 8
            for (int r = 0; r < Rows; ++r) {
                int32_t pair = 0;
                std::memcpy(&pair, a + r * lda + 2 * p, sizeof pair);
                const __m512i x = _mm512_set1_epi32(pair);
                if (p == 0) {
                    sumsLeft[r] = _mm512_madd_epi16(x, b0);
                    sumsRight[r] = _mm512_madd_epi16(x, b1);
                } else {
                    sumsLeft[r] = _mm512_dpwssd_epi32(sumsLeft[r], x, b0);
                    sumsRight[r] = _mm512_dpwssd_epi32(sumsRight[r], x, b1);
                }
            }
        }
        const auto* weightScales = reinterpret_cast<const float*>(block + IntegerWords * 4);
        const __m512 scaleLeft = _mm512_loadu_ps(weightScales);
        const __m512 scaleRight = _mm512_loadu_ps(weightScales + 16);
#pragma GCC unroll 8
        for (int r = 0; r < Rows; ++r) {
            const __m512 scale = _mm512_set1_ps(k.scales[r * k.blocks + b]);
            left[r] =
                _mm512_fmadd_ps(_mm512_mul_ps(_mm512_maskz_cvtepi32_ps(0xffff, sumsLeft[r]), scale),
                                scaleLeft, left[r]);
            right[r] = _mm512_fmadd_ps(
                _mm512_mul_ps(_mm512_maskz_cvtepi32_ps(0xffff, sumsRight[r]), scale), scaleRight,
                right[r]);
        }
    }
    storeSums<Rows, Edge>(left, right, low, high, k.c, k.ldc, k.accumulate);
}

// The same sums in the same order, one value at a time.
void integerKernelPlain(const IntegerCall& k, int rows) {
    const size_t lda = static_cast<size_t>(k.blocks) * WhisperGemm::IntegerBlock;
    for (int r = 0; r < rows; ++r) {
        float* c = k.c + r * k.ldc;
        for (int j = 0; j < k.columns; ++j) {
            float sum = k.bias != nullptr ? k.bias[j] : 0.0f;
            for (int b = 0; b < k.blocks; ++b) {
                const std::byte* block = k.b + static_cast<size_t>(b) * IntegerBlockBytes;
                const int16_t* a =
                    k.a + r * lda + static_cast<size_t>(b) * WhisperGemm::IntegerBlock;
                int32_t integer = 0;
                for (int p = 0; p < IntegerPairs; ++p) {
                    int16_t w[2];
                    std::memcpy(w, block + (static_cast<size_t>(p) * PanelWidth + j) * 4, sizeof w);
                    integer += a[2 * p] * w[0] + a[2 * p + 1] * w[1];
                }
                float weightScale = 0.0f;
                std::memcpy(&weightScale, block + (IntegerWords + j) * 4, sizeof weightScale);
                const float scaled = static_cast<float>(integer) * k.scales[r * k.blocks + b];
                sum = std::fma(scaled, weightScale, sum);
            }
            c[j] = k.accumulate ? sum + c[j] : sum;
        }
    }
}

using IntegerKernel = void (*)(const IntegerCall&);

template <size_t... Index>
std::array<std::array<IntegerKernel, VnniRows>, 2> integerKernels(std::index_sequence<Index...>) {
    return {{{integerKernelVnni<Index + 1, false>...}, {integerKernelVnni<Index + 1, true>...}}};
}

// Rows of x per integer kernel call.
int integerRowsPerKernel(WhisperInstructions instructions) {
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
        return VnniRows;
    case WhisperInstructions::avx512:
    case WhisperInstructions::avx2:
    case WhisperInstructions::plain:
        break;
    }
    return 1;
}

// The integer kernels over rows [0, m) of x and `n` columns of panels: for each group of rows,
// every panel, over all of k.
void integerProduct(WhisperInstructions instructions, const WhisperGemm::IntegerRows& x, int cols,
                    int m, const std::byte* panels, size_t panelBytes, int n, float* c, size_t ldc,
                    bool accumulate, const float* bias) {
    const int blocks = cols / WhisperGemm::IntegerBlock;
    const int groupRows = integerRowsPerKernel(instructions);
    for (int first = 0; first < m; first += groupRows) {
        const int rows = std::min(groupRows, m - first);
        for (int column = 0; column < n; column += PanelWidth) {
            const IntegerCall call{x.integers + static_cast<size_t>(first) * cols,
                                   x.scales + static_cast<size_t>(first) * blocks,
                                   blocks,
                                   panels + static_cast<size_t>(column / PanelWidth) * panelBytes,
                                   c + static_cast<size_t>(first) * ldc + column,
                                   ldc,
                                   accumulate,
                                   bias != nullptr ? bias + column : nullptr,
                                   std::min(PanelWidth, n - column)};
            switch (instructions) {
            case WhisperInstructions::avx512vnni: {
                static const auto table = integerKernels(std::make_index_sequence<VnniRows>());
                table[call.columns == PanelWidth ? 0 : 1][rows - 1](call);
                break;
            }
            case WhisperInstructions::avx512:
            case WhisperInstructions::avx2:
            case WhisperInstructions::plain:
                integerKernelPlain(call, rows);
                break;
            }
        }
    }
}

} // namespace

namespace WhisperGemm {

namespace {

size_t pageRounded(size_t bytes) {
    constexpr size_t Page = 4096;
    return (bytes + Page - 1) / Page * Page;
}

// Where row tile `rowTile` of `rowTiles` starts, in groups of kernel rows: the row tiles shrink
// by equal steps from the first to the last, a quarter of its height, so that what the threads
// wait for at the end of a round is a small tile. With fewer than four groups a row tile, the
// tiles would not shrink by whole groups: they are then of one height.
int rowTileStart(int rowTile, int rowTiles, int groups) {
    if (groups < 4 * rowTiles || rowTiles == 1)
        return groups * rowTile / rowTiles;
    // Row tile r takes 4 (rowTiles − 1) − 3 r shares, 5/2 rowTiles (rowTiles − 1) in all.
    const long r = rowTile;
    const long before = 8L * (rowTiles - 1) * r - 3 * r * (r - 1);
    const long all = 5L * rowTiles * (rowTiles - 1);
    return static_cast<int>(groups * before / all);
}

// Runs the tiles of a product of n rows of x by `rows` weight rows on the pool, with the pieces
// of `alongside` among them: tile(first, count, firstPanel, columns) for rows [first, first +
// count) of x (whole kernels of rows but in the last tile) and `columns` columns from panel
// firstPanel on. The pieces are spread evenly among the tiles of all but the last row tile, one
// after every few tiles: taken after the tiles, they ran on all threads at once at the end of
// the round, each waiting on memory, and held the round 0.15 ms a large-v3-turbo product past
// its last tile at 8 threads. The round ends with the last row tile's small tiles.
void runTiles(WhisperThreadPool& pool, Tiling tiling, int kernelRows, int n, int rows,
              const Alongside& alongside,
              const std::function<void(int first, int count, int firstPanel, int columns)>& tile) {
    const int panels = (rows + PanelWidth - 1) / PanelWidth;
    const int groups = (n + kernelRows - 1) / kernelRows;
    const auto [rowTiles, columnTiles] = tiling;
    const size_t tiles = static_cast<size_t>(rowTiles) * columnTiles;
    const size_t pieces = alongside.pieces;
    // The tiles that the pieces go among, and the places they all take.
    const size_t mixedTiles = rowTiles > 1 ? tiles - static_cast<size_t>(columnTiles) : tiles;
    const size_t mixed = mixedTiles + pieces;
    // Pieces among the first `places` places: place p is a piece when this grows at p.
    const auto piecesBefore = [&](size_t places) { return places * pieces / mixed; };
    pool.parallelForEach(tiles + pieces, [&](size_t begin, size_t end) {
        for (size_t place = begin; place < end; ++place) {
            size_t index = place - pieces;
            if (place < mixed) {
                const size_t before = piecesBefore(place);
                if (piecesBefore(place + 1) > before) {
                    alongside.run(before);
                    continue;
                }
                index = place - before;
            }
            const int rowTile = static_cast<int>(index) / columnTiles;
            const int columnTile = static_cast<int>(index) % columnTiles;
            const int first = rowTileStart(rowTile, rowTiles, groups) * kernelRows;
            const int count =
                std::min(n, rowTileStart(rowTile + 1, rowTiles, groups) * kernelRows) - first;
            const int firstPanel = panels * columnTile / columnTiles;
            const int columns =
                std::min(rows, panels * (columnTile + 1) / columnTiles * PanelWidth) -
                firstPanel * PanelWidth;
            tile(first, count, firstPanel, columns);
        }
    });
}

// tiling() for kernels of `kernelRows` rows of x and tiles of at most `tilePanels` panels.
Tiling tilingOf(int n, int rows, int threads, int kernelRows, int tilePanels) {
    const int groups = std::max(1, (n + kernelRows - 1) / kernelRows);
    const int panels = std::max(1, (rows + PanelWidth - 1) / PanelWidth);
    const int fewestColumnTiles = (panels + tilePanels - 1) / tilePanels;
    const int fewestRowTiles = std::min(groups, (n + TileRows - 1) / TileRows);
    const int threadCount = std::max(1, threads);
    const long leastTiles =
        threadCount > 1 ? std::min(long{LeastTilesPerThread} * threadCount, long{groups} * panels)
                        : 1;
    // Row tiles enough for the least tiles even with every panel a tile of its own.
    const int mostRowTiles =
        std::min(groups, std::max(fewestRowTiles + ExtraRowTilesPerThread * threadCount,
                                  static_cast<int>((leastTiles + panels - 1) / panels)));
    // The time a product takes is the largest tile times the tiles a thread runs, in groups of
    // kernel rows by panels; ties go to fewer, larger tiles.
    Tiling best{fewestRowTiles, fewestColumnTiles};
    long bestTime = std::numeric_limits<long>::max();
    for (int columnTiles = fewestColumnTiles; columnTiles <= panels; ++columnTiles) {
        for (int rowTiles = fewestRowTiles; rowTiles <= mostRowTiles; ++rowTiles) {
            const long tiles = long{rowTiles} * columnTiles;
            if (tiles > static_cast<long>(WhisperThreadPool::MostPieces))
                break;
            if (tiles < leastTiles)
                continue;
            const long largest = long{(groups + rowTiles - 1) / rowTiles} *
                                 ((panels + columnTiles - 1) / columnTiles);
            const long time = (tiles + threadCount - 1) / threadCount * largest;
            if (time < bestTime ||
                (time == bestTime && tiles < long{best.rowTiles} * best.columnTiles)) {
                best = {rowTiles, columnTiles};
                bestTime = time;
            }
        }
    }
    return best;
}

} // namespace

void* allocateMapped(size_t bytes) {
    // A huge page more than asked for, then the parts before the first boundary and after the
    // buffer given back, so that the buffer starts on one.
    const size_t length = pageRounded(bytes);
    void* const mapped = mmap(nullptr, length + HugePage, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + HugePage - 1) / HugePage * HugePage;
    if (aligned > start)
        munmap(mapped, aligned - start);
    munmap(reinterpret_cast<void*>(aligned + length), start + HugePage - aligned);
    // Only advice: where huge pages are off or none is free, the buffer has ordinary pages.
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void releaseMapped(void* p, size_t bytes) {
    munmap(p, pageRounded(bytes));
}

MappedBytes mappedBytes(size_t bytes) {
    return {static_cast<std::byte*>(allocateMapped(bytes)), MappedRelease{bytes}};
}

Blocking blocking(WhisperInstructions instructions, const WhisperCaches& caches, int k) {
    // A kernel call takes a step's values of its rows of a and a row of its panel at a time, a
    // few lines that the first-level cache stages, and reads each of them once: what is used
    // again is a group of a's rows, by the next panels, and a panel, by the next groups, and
    // both come from the second level. So a pass is as deep as lets one group and one panel
    // take at most half of it: every pass after the first reads and writes all of c once more
    // and starts and ends every kernel call anew. Passes kept within the first level (640
    // values of 12 rows in 32 KB) were 3 % slower for large-v3-turbo's products at 2 and 8
    // threads on Zen 5.
    const size_t rowBytes = sizeof(float) * static_cast<size_t>(rowsPerKernel(instructions));
    const size_t stepBytes = rowBytes + sizeof(float) * PanelWidth;
    const size_t room = caches.secondLevel / 2;
    const auto deepest = static_cast<int>(
        std::clamp<size_t>(room / stepBytes / DepthStep * DepthStep, FewestDepth, MostDepth));
    const int passes = std::max(1, (k + deepest - 1) / deepest);
    const int depth = std::max(1, (k + passes - 1) / passes);
    // Every group of a's rows in a tile streams all of the tile's panels over a pass: they take
    // the rest of that half, so that they come from the second level, not from the third.
    const size_t groupBytes = rowBytes * static_cast<size_t>(depth);
    const size_t panelBytes = sizeof(float) * PanelWidth * static_cast<size_t>(depth);
    const auto panels = static_cast<int>(
        std::clamp<size_t>((room - std::min(room, groupBytes)) / panelBytes, 1, MostTilePanels));
    return {depth, panels};
}

void product(const float* a, size_t lda, int m, int k, const Panels& b, int n, float* c, size_t ldc,
             bool accumulate, const float* bias, WhisperInstructions instructions) {
    const int depth = blocking(instructions, WhisperCpu::caches(), k).depth;
    for (int first = 0; first < k; first += depth) {
        const Panels part{b.data + static_cast<size_t>(first) * b.rowStride, b.rowStride,
                          b.panelStride};
        pass(instructions, a + first, lda, m, std::min(depth, k - first), part, n, c, ldc,
             accumulate || first > 0, first == 0 ? bias : nullptr);
    }
}

size_t packedSize(int rows, int cols) {
    const size_t panels = (static_cast<size_t>(rows) + PanelWidth - 1) / PanelWidth;
    return panels * PanelWidth * static_cast<size_t>(cols);
}

Panels packedPanels(const float* packed, int cols) {
    return {packed, PanelWidth, static_cast<size_t>(PanelWidth) * cols};
}

void packPanel(const float* rows, size_t ld, int count, int cols, float* panel, PanelStores stores,
               WhisperInstructions instructions) {
    int whole = 0;
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
    case WhisperInstructions::avx512: {
        whole = cols / LineColumns * LineColumns;
        if (stores == PanelStores::streamed && reinterpret_cast<uintptr_t>(panel) % CacheLine == 0)
            packPanelAvx512<true>(rows, ld, count, whole, panel);
        else
            packPanelAvx512<false>(rows, ld, count, whole, panel);
        // A block of Transposed columns that fills no line.
        const int blocks = (cols - whole) / Transposed * Transposed;
        packPanelAvx2(rows + whole, ld, count, blocks,
                      panel + static_cast<size_t>(whole) * PanelWidth);
        whole += blocks;
        break;
    }
    case WhisperInstructions::avx2:
        whole = cols / Transposed * Transposed;
        packPanelAvx2(rows, ld, count, whole, panel);
        break;
    case WhisperInstructions::plain:
        break;
    }
    // The columns past whole blocks one by one, a few at a time, so that both the rows' values
    // read and the panel's lines written stay in the first-level cache.
    for (int first = whole; first < cols; first += PackColumns) {
        const int last = std::min(cols, first + PackColumns);
        for (int r = 0; r < PanelWidth; ++r) {
            const float* row = rows + static_cast<size_t>(r) * ld;
            for (int c = first; c < last; ++c)
                panel[static_cast<size_t>(c) * PanelWidth + r] = r < count ? row[c] : 0.0f;
        }
    }
}

Tiling tiling(int n, int rows, int cols, int threads, WhisperInstructions instructions,
              const WhisperCaches& caches) {
    return tilingOf(n, rows, threads, rowsPerKernel(instructions),
                    blocking(instructions, caches, cols).tilePanels);
}

void multiply(const float* packed, int rows, int cols, const float* x, size_t ldx, int n, float* y,
              size_t ldy, bool accumulate, const float* bias, WhisperThreadPool& pool,
              const Alongside& alongside) {
    const WhisperInstructions instructions = WhisperCpu::instructions();
    const auto [rowTiles, columnTiles] =
        tiling(n, rows, cols, pool.threads(), instructions, WhisperCpu::caches());
    const Panels weights = packedPanels(packed, cols);
    runTiles(pool, {rowTiles, columnTiles}, rowsPerKernel(instructions), n, rows, alongside,
             [&](int first, int count, int firstPanel, int columns) {
                 const int firstColumn = firstPanel * PanelWidth;
                 const Panels part{weights.data +
                                       static_cast<size_t>(firstPanel) * weights.panelStride,
                                   weights.rowStride, weights.panelStride};
                 product(x + static_cast<size_t>(first) * ldx, ldx, count, cols, part, columns,
                         y + static_cast<size_t>(first) * ldy + firstColumn, ldy, accumulate,
                         bias != nullptr ? bias + firstColumn : nullptr, instructions);
             });
}

size_t integerPanelBytes(int cols) {
    return static_cast<size_t>(cols / IntegerBlock) * IntegerBlockBytes;
}

size_t integerPackedSize(int rows, int cols) {
    const size_t panels = (static_cast<size_t>(rows) + PanelWidth - 1) / PanelWidth;
    return panels * integerPanelBytes(cols);
}

void packIntegerPanel(const int16_t* integers, const float* scales, size_t ld, int count, int cols,
                      std::byte* panel, WhisperInstructions instructions) {
    const int blocks = cols / IntegerBlock;
    const size_t scalesLd = ld / IntegerBlock;
    for (int b = 0; b < blocks; ++b) {
        std::byte* target = panel + static_cast<size_t>(b) * IntegerBlockBytes;
        // A pair of integers is a 32-bit word: the block is 16 words of each weight row,
        // transposed. The words are moved, never computed on, so they may pass as floats.
        const int16_t* words = integers + static_cast<size_t>(b) * IntegerBlock;
        switch (instructions) {
        case WhisperInstructions::avx512vnni:
        case WhisperInstructions::avx512:
        case WhisperInstructions::avx2:
            for (int column = 0; column < IntegerPairs; column += Transposed) {
                for (int first = 0; first < PanelWidth; first += Transposed)
                    transposeBlock(reinterpret_cast<const float*>(words), ld / 2, count, first,
                                   column, reinterpret_cast<float*>(target));
            }
            break;
        case WhisperInstructions::plain:
            for (int p = 0; p < IntegerPairs; ++p) {
                for (int r = 0; r < PanelWidth; ++r) {
                    std::byte* word = target + (static_cast<size_t>(p) * PanelWidth + r) * 4;
                    if (r < count)
                        std::memcpy(word, words + r * ld + 2 * p, 4);
                    else
                        std::memset(word, 0, 4);
                }
            }
            break;
        }
        auto* blockScales = reinterpret_cast<float*>(target + IntegerWords * 4);
        for (int r = 0; r < PanelWidth; ++r)
            blockScales[r] = r < count ? scales[r * scalesLd + b] : 0.0f;
    }
}

void multiplyIntegers(const std::byte* packed, int rows, int cols, const IntegerRows& x, int n,
                      float* y, size_t ldy, bool accumulate, const float* bias,
                      WhisperThreadPool& pool, const Alongside& alongside,
                      WhisperInstructions instructions) {
    const int kernelRows = integerRowsPerKernel(instructions);
    const size_t panelBytes = integerPanelBytes(cols);
    // One pass over all of k: a group of rows and a panel take 80 bytes a value of k, and for the
    // encoder's products (k ≤ 1280 on every model) the tile's panels take the rest of half the
    // second level, as in blocking().
    const size_t room = WhisperCpu::caches().secondLevel / 2;
    const size_t groupBytes = sizeof(int16_t) * static_cast<size_t>(kernelRows) * cols;
    const auto tilePanels = static_cast<int>(
        std::clamp<size_t>((room - std::min(room, groupBytes)) / panelBytes, 1, MostTilePanels));
    const int blocks = cols / IntegerBlock;
    runTiles(pool, tilingOf(n, rows, pool.threads(), kernelRows, tilePanels), kernelRows, n, rows,
             alongside, [&](int first, int count, int firstPanel, int columns) {
                 const int firstColumn = firstPanel * PanelWidth;
                 const IntegerRows part{x.integers + static_cast<size_t>(first) * cols,
                                        x.scales + static_cast<size_t>(first) * blocks};
                 integerProduct(instructions, part, cols, count,
                                packed + static_cast<size_t>(firstPanel) * panelBytes, panelBytes,
                                columns, y + static_cast<size_t>(first) * ldy + firstColumn, ldy,
                                accumulate, bias != nullptr ? bias + firstColumn : nullptr);
             });
}

} // namespace WhisperGemm
