#include "whisper/WhisperOps.h"

#include "whisper/WhisperGemm.h"
#include "whisper/WhisperKernels.h"
#include "whisper/WhisperModel.h"
#include "whisper/WhisperThreadPool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>

namespace WhisperOps {

namespace {

constexpr size_t ElementGrain = 16384;
// A piece of the attention: a group of queries of one head, a lane each in the attention's
// kernels, goes over the keys a block at a time; the block's scores stay in the second-level
// cache. Every block's values product ends by adding onto the group's results: blocks of 768 made
// large-v3-turbo's attention 5 to 7 % faster than blocks of 256 at 2 and 8 threads (Zen 5), and
// as fast as blocks of 1024 or 1536.
constexpr int QueryGroup = WhisperKernels::AttentionLanes;
constexpr int KeyBlock = 768;

constexpr int FewQueries = 8;
// Keys a piece of the few-query attention takes at least.
constexpr int FewQueryRows = 16;

} // namespace

void layerNorm(WhisperThreadPool& pool, const float* x, int n, int size,
               const WhisperLayerNorm& norm, float* out) {
    pool.parallelFor(static_cast<size_t>(n), 64, [&](size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r)
            WhisperKernels::layerNorm(x + r * size, size, norm.weight.data(), norm.bias.data(),
                                      out + r * size);
    });
}

void gelu(WhisperThreadPool& pool, float* x, size_t count) {
    pool.parallelFor(count, ElementGrain, [&](size_t begin, size_t end) {
        WhisperKernels::gelu(x + begin, static_cast<int>(end - begin));
    });
}

namespace {

// `count` values rounded up to whole cache lines.
size_t lines(size_t count) {
    constexpr size_t LineValues = WhisperGemm::CacheLine / sizeof(float);
    return (count + LineValues - 1) / LineValues * LineValues;
}

// A head's packed values: in panels of 32, as attentionValues() takes them.
size_t packedValues(const AttentionInput& in) {
    return lines(WhisperGemm::packedSize(in.headSize, in.nk));
}

// A head's place in the attention's scratch: its packed values, then its keys.
size_t headPlace(const AttentionInput& in) {
    return packedValues(in) + lines(static_cast<size_t>(in.nk) * in.headSize);
}

// Each thread at work has an area of the attention's scratch of its own past the heads, taken
// for a piece: a block's scores, the group's results and its transposed queries.
size_t threadArea(const AttentionInput& in) {
    return lines(static_cast<size_t>(QueryGroup) * KeyBlock) +
           lines(static_cast<size_t>(QueryGroup) * in.headSize) +
           lines(WhisperGemm::packedSize(QueryGroup, in.headSize));
}

// Part `part` of PackParts of a head's packing: its rows of the values, in panels of 32, each
// panel's rows copied as they lie, and of the keys, after the values, a row after the other.
// Read where they lie, rows as far apart as the encoder's (5 KB) meet in a quarter of the caches'
// sets: a head's keys and values read by a piece would not stay in the second-level cache (at 8
// threads the scores were made 7 % slower, the whole attention 2 to 5 % slower than from keys
// packed). In parts, the threads that wait for a head's packing share it.
constexpr int PackParts = 4;
// Heads packed at once at least.
constexpr int LeastResident = 4;

void packHead(const AttentionInput& in, int column, float* values, int part) {
    const int begin = in.nk * part / PackParts;
    const int end = in.nk * (part + 1) / PackParts;
    float* const keys = values + packedValues(in);
    for (int j = begin; j < end; ++j)
        std::copy_n(in.k + static_cast<size_t>(j) * in.ldk + column, in.headSize,
                    keys + static_cast<size_t>(j) * in.headSize);
    for (int first = 0; first < in.headSize; first += WhisperGemm::PanelWidth) {
        const int width = std::min(WhisperGemm::PanelWidth, in.headSize - first);
        float* panel = values + static_cast<size_t>(first) * in.nk;
        for (int j = begin; j < end; ++j) {
            const float* value = in.v + static_cast<size_t>(j) * in.ldv + column + first;
            float* row = panel + static_cast<size_t>(j) * WhisperGemm::PanelWidth;
            std::copy_n(value, width, row);
            std::fill(row + width, row + WhisperGemm::PanelWidth, 0.0f);
        }
    }
}

// The runs fewQueryAttention() cuts the keys into: a run a thread (more, shorter runs were slower
// at 8 threads and no faster at 2).
int fewQueryRuns(const AttentionInput& in, int threads) {
    return std::clamp(in.nk / FewQueryRows, 1, threads);
}

// A query's part of a run: its heads' weighted values, then their largest scores and sums.
size_t fewQueryPart(const AttentionInput& in) {
    return static_cast<size_t>(in.heads) * (in.headSize + 2);
}

// A few queries (decoder steps), with dot products: a query's scores are a single row, too few
// for the matrix products' kernels. Each piece of the pool takes a run of keys and values and
// reads their rows whole, all heads at once: a row is one stretch of memory, where a head's part
// of it is a few hundred bytes a whole state from the next. For every query and head a piece keeps
// its largest score, the sum of its exponentials around it and the values they weigh; the runs of
// a head are merged after the round.
void fewQueryAttention(WhisperThreadPool& pool, const AttentionInput& in, float* out, int ldo,
                       WhisperGemm::Floats& partials, WhisperInstructions instructions) {
    const int runs = fewQueryRuns(in, pool.threads());
    const int longest = (in.nk + runs - 1) / runs;
    const auto heads = static_cast<size_t>(in.heads);
    const size_t state = heads * in.headSize;
    const size_t partSize = fewQueryPart(in);
    partials.resize(static_cast<size_t>(in.nq) * runs * partSize);
    const float scale = 1.0f / std::sqrt(static_cast<float>(in.headSize));
    pool.parallelForEach(static_cast<size_t>(runs), [&](size_t begin, size_t end) {
        thread_local std::vector<float> scores;
        scores.resize(heads * longest);
        for (size_t run = begin; run < end; ++run) {
            const int first = static_cast<int>(static_cast<size_t>(in.nk) * run / runs);
            const int last = static_cast<int>(static_cast<size_t>(in.nk) * (run + 1) / runs);
            for (int i = 0; i < in.nq; ++i) {
                float* part = partials.data() + (static_cast<size_t>(i) * runs + run) * partSize;
                float* tops = part + state;
                float* sums = tops + heads;
                const int visible = in.causal ? std::min(in.nk, in.causalStart + i + 1) : in.nk;
                const int count = std::min(last, visible) - first;
                if (count <= 0) {
                    std::fill(sums, sums + heads, 0.0f);
                    continue;
                }
                WhisperKernels::scaledDots(in.q + static_cast<size_t>(i) * in.ldq,
                                           in.k + static_cast<size_t>(first) * in.ldk,
                                           static_cast<size_t>(in.ldk), count, in.headSize,
                                           in.heads, scale, scores.data(),
                                           static_cast<size_t>(longest), instructions);
                for (size_t h = 0; h < heads; ++h) {
                    tops[h] = -std::numeric_limits<float>::infinity();
                    sums[h] = static_cast<float>(WhisperKernels::blockExponentials(
                        scores.data() + h * longest, count, 1.0f, tops[h], instructions));
                }
                WhisperKernels::weightedSum(in.v + static_cast<size_t>(first) * in.ldv,
                                            static_cast<size_t>(in.ldv), scores.data(),
                                            static_cast<size_t>(longest), count, in.headSize,
                                            in.heads, part, instructions);
            }
        }
    });
    // Each run's exponentials are taken around its own largest score; the merge brings them to
    // the head's largest. A run past what a query sees holds nothing.
    for (int i = 0; i < in.nq; ++i) {
        const float* parts = partials.data() + static_cast<size_t>(i) * runs * partSize;
        for (size_t h = 0; h < heads; ++h)
            WhisperKernels::mergeExponentials(parts + state + h, parts + state + heads + h,
                                              parts + h * in.headSize, partSize, runs, in.headSize,
                                              out + static_cast<size_t>(i) * ldo + h * in.headSize,
                                              instructions);
    }
}

// The queries first … first + QueryGroup − 1 (fewer at the end) of head `head`, its values and
// keys packed at `values` (packHead()), into `out`. The group's queries are packed at `queries` in
// panels of lanes, a lane each. For each block of keys, the group's scores (at `blockScores`, a row
// of lanes a key), their exponentials around the largest score so far and the weighted values,
// added to the group's results (at `results`); when a block raises a lane's largest score, what
// its row has gathered is scaled down to it first.
void attendGroup(const AttentionInput& in, int head, int first, const float* values, float* queries,
                 float* blockScores, float* results, float* out, int ldo,
                 WhisperInstructions instructions) {
    const float scale = 1.0f / std::sqrt(static_cast<float>(in.headSize));
    const int rows = std::min(QueryGroup, in.nq - first);
    const int column = head * in.headSize;
    for (int lane = 0; lane < QueryGroup; lane += WhisperGemm::PanelWidth) {
        const int count = std::clamp(rows - lane, 0, WhisperGemm::PanelWidth);
        WhisperGemm::packPanel(in.q + static_cast<size_t>(first + std::min(lane, rows)) * in.ldq +
                                   column,
                               static_cast<size_t>(in.ldq), count, in.headSize,
                               queries + static_cast<size_t>(lane) * in.headSize,
                               WhisperGemm::PanelStores::cached, instructions);
    }
    const float* const keys = values + packedValues(in);
    std::array<float, QueryGroup> tops{};
    std::array<double, QueryGroup> blockSums{};
    std::array<double, QueryGroup> sums{};
    tops.fill(-std::numeric_limits<float>::infinity());
    // The keys the group's last row sees; its first row sees at least one.
    const int reach = in.causal ? std::min(in.nk, in.causalStart + first + rows) : in.nk;
    for (int key = 0; key < reach; key += KeyBlock) {
        const int count = std::min(KeyBlock, reach - key);
        // The group's first row sees the block's keys before `seen`, its row i i more.
        const int seen = in.causal ? in.causalStart + first + 1 - key : count;
        const std::array<float, QueryGroup> before = tops;
        WhisperKernels::attentionScores(keys + static_cast<size_t>(key) * in.headSize,
                                        static_cast<size_t>(in.headSize), count, in.headSize,
                                        queries, seen, blockScores, tops.data(), instructions);
        WhisperKernels::attentionExponentials(blockScores, count, tops.data(), scale, seen,
                                              blockSums.data(), instructions);
        for (int i = 0; i < rows; ++i) {
            if (sums[i] > 0.0 && tops[i] > before[i]) {
                const float shrink = std::exp((before[i] - tops[i]) * scale);
                sums[i] *= shrink;
                WhisperKernels::scale(results + static_cast<size_t>(i) * in.headSize, in.headSize,
                                      shrink, instructions);
            }
            sums[i] += blockSums[i];
        }
        WhisperKernels::attentionValues(
            blockScores, rows, count, values + static_cast<size_t>(key) * WhisperGemm::PanelWidth,
            WhisperGemm::PanelWidth, static_cast<size_t>(WhisperGemm::PanelWidth) * in.nk,
            in.headSize, results, static_cast<size_t>(in.headSize), key > 0, instructions);
    }
    // The softmax's division goes to the results, headSize values a row instead of nk.
    for (int i = 0; i < rows; ++i) {
        float* result = results + static_cast<size_t>(i) * in.headSize;
        WhisperKernels::scale(result, in.headSize, static_cast<float>(1.0 / sums[i]), instructions);
        std::copy_n(result, in.headSize, out + static_cast<size_t>(first + i) * ldo + column);
    }
}

} // namespace

size_t attentionScratch(const AttentionInput& in, int threads) {
    if (in.nq < FewQueries)
        return static_cast<size_t>(in.nq) * fewQueryRuns(in, threads) * fewQueryPart(in);
    return headPlace(in) * std::min(LeastResident, in.heads) +
           threadArea(in) * static_cast<size_t>(threads);
}

void attention(WhisperThreadPool& pool, const AttentionInput& in, float* out, int ldo,
               WhisperGemm::Floats& scores, WhisperInstructions instructions) {
    if (in.nq < FewQueries) {
        fewQueryAttention(pool, in, out, ldo, scores, instructions);
        return;
    }
    // Each head's values and keys are packed once, so that the pieces need none of their own and
    // go to the threads one at a time. `scores` holds as many packed heads as fit beside the
    // threads' areas (at least four, or all heads when fewer), so that the caller's scratch space
    // bounds the memory the attention takes; a head's place is packed anew for a later head once
    // its pieces are done. With two places the threads waited for the heads' packing: tiny's and
    // base's encoders were 5 to 10 % slower at 8 threads.
    const size_t headArea = headPlace(in);
    const size_t blockSize = lines(static_cast<size_t>(QueryGroup) * KeyBlock);
    const size_t groupSize = lines(static_cast<size_t>(QueryGroup) * in.headSize);
    const size_t areaSize = threadArea(in);
    const auto areas = static_cast<size_t>(pool.threads());
    const size_t room = std::max(scores.size(), areas * areaSize + headArea) - areas * areaSize;
    const int resident = std::max(std::min(LeastResident, in.heads),
                                  static_cast<int>(std::min<size_t>(room / headArea, in.heads)));
    const size_t packedSize = headArea * resident;
    scores.resize(std::max(scores.size(), packedSize + areas * areaSize));
    const int groups = (in.nq + QueryGroup - 1) / QueryGroup;

    // One round for all heads. A head's values and keys are packed by items of their own
    // (groups -1 … -PackParts) before its pieces (groups 0 …); a place is packed for its next head
    // after the pieces of the head that follows its last one, when those are done and long before
    // the next head's pieces come. So the threads that pack go on to pieces, and no round ends
    // between heads. An item that needs another done waits for it; every item needs only items
    // before it, so the first of those not done never waits.
    struct Item {
        int head;
        int group;
    };
    std::vector<Item> items;
    items.reserve(static_cast<size_t>(groups + PackParts) * in.heads);
    const auto addPacking = [&](int head) {
        for (int part = 0; part < PackParts; ++part)
            items.push_back({head, -1 - part});
    };
    for (int head = 0; head < resident; ++head)
        addPacking(head);
    const int packedAhead = std::max(1, resident - 1);
    for (int head = 0; head < in.heads; ++head) {
        for (int group = 0; group < groups; ++group)
            items.push_back({head, group});
        if (head + packedAhead >= resident && head + packedAhead < in.heads)
            addPacking(head + packedAhead);
    }
    // Per head: the parts of its packing done (0 to PackParts), its pieces done (0 to groups).
    std::vector<std::atomic<int>> packed(static_cast<size_t>(in.heads));
    std::vector<std::atomic<int>> done(static_cast<size_t>(in.heads));
    const auto awaitCount = [](std::atomic<int>& counter, int count) {
        for (int seen = counter.load(std::memory_order_acquire); seen < count;
             seen = counter.load(std::memory_order_acquire))
            counter.wait(seen, std::memory_order_acquire);
    };
    const auto advance = [](std::atomic<int>& counter) {
        counter.fetch_add(1, std::memory_order_release);
        counter.notify_all();
    };
    std::vector<std::atomic<bool>> taken(areas);
    pool.parallelForEach(items.size(), [&](size_t begin, size_t end) {
        size_t area = 0;
        while (taken[area].exchange(true))
            area = (area + 1) % areas;
        float* const blockScores = scores.data() + packedSize + area * areaSize;
        for (size_t index = begin; index < end; ++index) {
            const auto [head, group] = items[index];
            float* const values = scores.data() + static_cast<size_t>(head % resident) * headArea;
            if (group < 0) {
                if (head >= resident)
                    awaitCount(done[head - resident], groups);
                packHead(in, head * in.headSize, values, -1 - group);
                advance(packed[head]);
                continue;
            }
            awaitCount(packed[head], PackParts);
            attendGroup(in, head, group * QueryGroup, values, blockScores + blockSize + groupSize,
                        blockScores, blockScores + blockSize, out, ldo, instructions);
            advance(done[head]);
        }
        taken[area].store(false);
    });
}

} // namespace WhisperOps
