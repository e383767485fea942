#pragma once

#include "whisper/WhisperInstructions.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <vector>

class WhisperThreadPool;

// Single-precision matrix products c = a · B of the forward pass, with AVX-512, AVX2 or plain
// kernels (WhisperInstructions.h). B comes as panels of PanelWidth columns whose rows lie a fixed
// stride apart, which fits both weights packed once for many products and keys and values read
// where they lie; a is read in place. Nothing is packed per call, so threads working on different
// parts of one product share all of its operands.
namespace WhisperGemm {

constexpr int PanelWidth = 32;
constexpr size_t CacheLine = 64;

// Buffers of at least this many bytes get a mapping of their own, in huge pages where the system
// grants them: the products read their operands many rows apart, and a window's activations of a
// few megabytes each would otherwise span thousands of pages, more than the TLB holds.
constexpr size_t HugePage = size_t{2} << 20;
// `bytes` on a HugePage boundary, advised into huge pages; std::bad_alloc when the system has no
// memory.
void* allocateMapped(size_t bytes);
void releaseMapped(void* p, size_t bytes);

// Bytes as allocateMapped() gives them, not initialised, given back when dropped.
struct MappedRelease {
    size_t bytes;
    void operator()(std::byte* p) const { releaseMapped(p, bytes); }
};
using MappedBytes = std::unique_ptr<std::byte[], MappedRelease>;
MappedBytes mappedBytes(size_t bytes);

// Allocates on cache-line boundaries, so that the products' vector loads of B, which go a row of
// a panel at a time, do not straddle two lines; large buffers as allocateMapped() gives them.
template <class T> struct CacheLineAllocator {
    using value_type = T;
    CacheLineAllocator() = default;
    template <class U> explicit CacheLineAllocator(const CacheLineAllocator<U>& /*other*/) {}
    T* allocate(size_t count) {
        if (count * sizeof(T) >= HugePage)
            return static_cast<T*>(allocateMapped(count * sizeof(T)));
        return static_cast<T*>(::operator new (count * sizeof(T), std::align_val_t{CacheLine}));
    }
    void deallocate(T* p, size_t count) {
        if (count * sizeof(T) >= HugePage)
            releaseMapped(p, count * sizeof(T));
        else
            ::operator delete (p, std::align_val_t{CacheLine});
    }
    bool operator==(const CacheLineAllocator& /*other*/) const { return true; }
};
using Floats = std::vector<float, CacheLineAllocator<float>>;
using Halves = std::vector<uint16_t, CacheLineAllocator<uint16_t>>;
using Integers = std::vector<int16_t, CacheLineAllocator<int16_t>>;
using Bytes = std::vector<std::byte, CacheLineAllocator<std::byte>>;

// B [k × n]: element (i, j) at data[(j / PanelWidth) · panelStride + i · rowStride + j %
// PanelWidth]. Columns of the last panel past n are not read.
struct Panels {
    const float* data;
    size_t rowStride;
    size_t panelStride;
};

// How a product over k values cuts its work for the caches of a core: the values of k per pass
// (equal passes, as few as the second-level cache allows), and panels of B per tile of
// multiply() at that depth.
struct Blocking {
    int depth;
    int tilePanels;
};
Blocking blocking(WhisperInstructions instructions, const WhisperCaches& caches, int k);

// c[m × n] (row stride ldc) = a[m × k] (row stride lda) · B, plus c's own values when
// `accumulate`, plus `bias` (n values) on every row when given, on the calling thread.
void product(const float* a, size_t lda, int m, int k, const Panels& b, int n, float* c, size_t ldc,
             bool accumulate, const float* bias = nullptr,
             WhisperInstructions instructions = WhisperCpu::instructions());

// Weights [rows × cols] of a linear layer (y = x · Wᵀ) packed as the panels of Wᵀ: panel p holds
// weight rows p · PanelWidth … as its columns, each panel cols × PanelWidth values, the rows past
// the last weight row zero.
size_t packedSize(int rows, int cols);
Panels packedPanels(const float* packed, int cols);
// How packPanel() writes a panel: `cached` for a panel read soon, by the thread that packs it;
// `streamed` for weights packed a product ahead, which other threads read later: with AVX-512 its
// lines are then written whole past the caches, to memory, without first being read from there
// (large-v3-turbo's encoder packs 6.5 MB a product; written through the caches, the packing
// held its rounds 80 to 130 ms a window past their last tiles at 8 threads). AVX2 writes a line
// in halves and writes through the caches either way.
enum class PanelStores { cached, streamed };
// Packs `count` ≤ PanelWidth weight rows (cols values each, ld apart) as the panel at `panel`,
// the rows past them zero.
void packPanel(const float* rows, size_t ld, int count, int cols, float* panel,
               PanelStores stores = PanelStores::cached,
               WhisperInstructions instructions = WhisperCpu::instructions());

// How multiply() cuts y into tiles of x rows by weight rows (of `cols` values) for `threads`
// threads: as few tiles as keep each within the blocking and give the threads equal shares,
// counted in kernel calls, and with more than one thread at least 16 a thread where the product
// has that many kernel calls, so that threads coming free late wait for small tiles.
struct Tiling {
    int rowTiles;
    int columnTiles;
};
Tiling tiling(int n, int rows, int cols, int threads, WhisperInstructions instructions,
              const WhisperCaches& caches);

// Work of another step that multiply() runs in the same round of the pool, among its tiles:
// pieces 0 … pieces − 1, each on one thread, in any order. They are spread over all but the last
// tiles, so that the round ends with small tiles, not with pieces that all threads run at once.
struct Alongside {
    size_t pieces = 0;
    std::function<void(size_t piece)> run;
};

// y[n × rows] = x[n × cols] · Wᵀ, plus y's own values when `accumulate`, plus `bias` (rows
// values) on every row when given, with packed weights: tiles of x rows by weight rows go to the
// pool's threads, and the pieces of `alongside` among them.
void multiply(const float* packed, int rows, int cols, const float* x, size_t ldx, int n, float* y,
              size_t ldy, bool accumulate, const float* bias, WhisperThreadPool& pool,
              const Alongside& alongside = {});

// The integer road, for weights whose blocks of IntegerBlock values are 16-bit integers times a
// scale each (WhisperQuantizedKernels::hasIntegerBlocks) and x kept the same way: a block's
// products are exact 32-bit integer sums, added to f32 sums times x's scale times the weight's.
// AVX512-VNNI multiplies 32 pairs of 16-bit integers an instruction, about 1.6 times the values
// per cycle of f32 multiply-adds on Zen 5; other sets take a plain version.
constexpr int IntegerBlock = 32;
// A panel of PanelWidth weight rows over `cols` values (a whole number of blocks): for each
// block, its 16 pairs of values as rows of PanelWidth 32-bit words, the pair of weight row j in
// word j (the operand order of vpdpwssd), then the block's PanelWidth scales, zero past the last
// weight row.
size_t integerPanelBytes(int cols);
size_t integerPackedSize(int rows, int cols);
// Packs `count` ≤ PanelWidth weight rows as the panel at `panel`: row r's integers at
// integers + r · ld, its block scales at scales + r · ld / IntegerBlock.
void packIntegerPanel(const int16_t* integers, const float* scales, size_t ld, int count, int cols,
                      std::byte* panel,
                      WhisperInstructions instructions = WhisperCpu::instructions());

// n rows of x as integers per block with their scales
// (WhisperQuantizedKernels::quantizeRows): row i's integers at integers + i · cols, its scales
// at scales + i · cols / IntegerBlock.
struct IntegerRows {
    const int16_t* integers;
    const float* scales;
};

// multiply() on the integer road: y[n × rows] = x · Wᵀ (+ y's own values, + bias) with the
// weights' integer panels, back to back at `packed`, and x as integers of `cols` values a row.
// A value of y is made by one thread over all of k in one order, so however the work is cut,
// it is the same.
void multiplyIntegers(const std::byte* packed, int rows, int cols, const IntegerRows& x, int n,
                      float* y, size_t ldy, bool accumulate, const float* bias,
                      WhisperThreadPool& pool, const Alongside& alongside = {},
                      WhisperInstructions instructions = WhisperCpu::instructions());

} // namespace WhisperGemm
