#include "whisper/WhisperGemm.h"
#include "whisper/WhisperThreadPool.h"

#include <QTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace {

std::vector<float> randomValues(size_t count, std::mt19937& random) {
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> values(count);
    for (float& v : values)
        v = value(random);
    return values;
}

// c[i][j] against Σ a[i][p] · b(p, j) (+ the old c, + bias[j]) in double, within a few f32
// roundings of the magnitude of the terms.
struct Expected {
    std::vector<double> values;
    std::vector<double> magnitudes;
};

Expected expectedProduct(const std::vector<float>& a, size_t lda, int m, int k,
                         const std::vector<float>& b, size_t ldb, int n,
                         const std::vector<float>& c, size_t ldc, bool accumulate,
                         const float* bias) {
    Expected e{std::vector<double>(static_cast<size_t>(m) * n),
               std::vector<double>(static_cast<size_t>(m) * n)};
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            double sum = accumulate ? c[i * ldc + j] : 0.0;
            double magnitude = std::fabs(sum);
            if (bias != nullptr) {
                sum += bias[j];
                magnitude += std::fabs(bias[j]);
            }
            for (int p = 0; p < k; ++p) {
                const double term = static_cast<double>(a[i * lda + p]) * b[p * ldb + j];
                sum += term;
                magnitude += std::fabs(term);
            }
            e.values[static_cast<size_t>(i) * n + j] = sum;
            e.magnitudes[static_cast<size_t>(i) * n + j] = magnitude;
        }
    }
    return e;
}

// Compares c's m × n values and checks that the columns past n kept their marker.
void compare(const std::vector<float>& c, size_t ldc, int m, int n, const Expected& e,
             const char* version) {
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            const double actual = c[i * ldc + j];
            const double expected = e.values[static_cast<size_t>(i) * n + j];
            QVERIFY2(std::fabs(actual - expected) <=
                         1e-6 * (e.magnitudes[static_cast<size_t>(i) * n + j] + 1.0),
                     qPrintable(QStringLiteral("%1: c[%2][%3] = %4, expected %5")
                                    .arg(version)
                                    .arg(i)
                                    .arg(j)
                                    .arg(actual)
                                    .arg(expected)));
        }
        for (size_t j = static_cast<size_t>(n); j < ldc; ++j)
            QCOMPARE(c[i * ldc + j], 7.0f);
    }
}

} // namespace

// The products against double-precision sums, for every kernel the processor runs: rows of a
// that fill no whole kernel, columns that fill no whole panel, depths across several passes,
// with and without the old values of c and a bias.
class TestWhisperGemm : public QObject {
    Q_OBJECT
private slots:
    void matchesPlainProduct_data() {
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("k");
        QTest::addColumn<bool>("accumulate");
        QTest::addColumn<bool>("bias");
        QTest::newRow("one kernel of each set") << 12 << 32 << 64 << false << false;
        QTest::newRow("a single value") << 1 << 1 << 1 << false << false;
        QTest::newRow("rows past whole kernels") << 29 << 64 << 40 << false << true;
        QTest::newRow("columns past whole panels") << 13 << 47 << 33 << true << false;
        QTest::newRow("fewer columns than half a panel") << 7 << 9 << 300 << true << true;
        QTest::newRow("depth over several passes") << 25 << 96 << 2100 << false << true;
        QTest::newRow("passes, the last one shorter") << 7 << 40 << 2749 << true << true;
        QTest::newRow("attention-like, 64 wide") << 24 << 64 << 513 << true << false;
    }
    void matchesPlainProduct() {
        QFETCH(int, m);
        QFETCH(int, n);
        QFETCH(int, k);
        QFETCH(bool, accumulate);
        QFETCH(bool, bias);
        std::mt19937 random(static_cast<unsigned>(m * 10007 + n * 101 + k));
        // Strides wider than the rows, as for the heads of q, k and v.
        const size_t lda = static_cast<size_t>(k) + 3;
        const size_t ldb = static_cast<size_t>(n) + 5;
        const size_t ldc = static_cast<size_t>(n) + 2;
        const auto a = randomValues(lda * m, random);
        const auto b = randomValues(ldb * k, random);
        const auto biasValues = randomValues(static_cast<size_t>(n), random);
        auto initial = randomValues(ldc * m, random);
        for (int i = 0; i < m; ++i) {
            for (size_t j = static_cast<size_t>(n); j < ldc; ++j)
                initial[i * ldc + j] = 7.0f;
        }
        const float* biasPointer = bias ? biasValues.data() : nullptr;
        const Expected e =
            expectedProduct(a, lda, m, k, b, ldb, n, initial, ldc, accumulate, biasPointer);
        const std::pair<WhisperInstructions, const char*> versions[] = {
            {WhisperInstructions::plain, "plain"},
            {WhisperInstructions::avx2, "AVX2"},
            {WhisperInstructions::avx512, "AVX-512"}};
        for (const auto& [instructions, name] : versions) {
            if (!WhisperCpu::supports(instructions))
                continue;
            std::vector<float> c = initial;
            WhisperGemm::product(a.data(), lda, m, k, {b.data(), ldb, WhisperGemm::PanelWidth}, n,
                                 c.data(), ldc, accumulate, biasPointer, instructions);
            compare(c, ldc, m, n, e, name);
        }
    }

    // Passes over k of equal depth keep a group of a's rows and a panel within half of the
    // second-level cache; the tile's panels take the rest of that half.
    void blockingFollowsTheCaches_data() {
        QTest::addColumn<WhisperInstructions>("instructions");
        QTest::addColumn<qulonglong>("secondLevel");
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("tilePanels");
        constexpr qulonglong K = 1024;
        const auto avx2 = WhisperInstructions::avx2;
        const auto avx512 = WhisperInstructions::avx512;
        QTest::newRow("AVX2, 512 KB, large layer") << avx2 << 512 * K << 1280 << 1280 << 1;
        QTest::newRow("AVX2, 512 KB, tiny layer") << avx2 << 512 * K << 384 << 384 << 5;
        QTest::newRow("AVX2, passes with a shorter last one")
            << avx2 << 512 * K << 2749 << 1375 << 1;
        QTest::newRow("AVX2, fewer values than a step") << avx2 << 512 * K << 20 << 20 << 8;
        QTest::newRow("AVX-512, 1 MB") << avx512 << 1024 * K << 1280 << 1280 << 2;
        QTest::newRow("AVX-512, 512 KB") << avx512 << 512 * K << 1280 << 1280 << 1;
        QTest::newRow("AVX-512, 256 KB") << avx512 << 256 * K << 1280 << 640 << 1;
        QTest::newRow("plain, 256 KB") << WhisperInstructions::plain << 256 * K << 1280 << 640 << 1;
        QTest::newRow("cache smaller than the least blocking") << avx2 << K << 1280 << 64 << 1;
        QTest::newRow("cache larger than the most blocking")
            << avx2 << 65536 * K << 5120 << 1707 << 8;
    }
    void blockingFollowsTheCaches() {
        QFETCH(WhisperInstructions, instructions);
        QFETCH(qulonglong, secondLevel);
        QFETCH(int, k);
        QFETCH(int, depth);
        QFETCH(int, tilePanels);
        const WhisperGemm::Blocking blocking =
            WhisperGemm::blocking(instructions, {secondLevel}, k);
        QCOMPARE(blocking.depth, depth);
        QCOMPARE(blocking.tilePanels, tilePanels);
    }

    // Tiles within the blocking, and equal shares for the threads: the thread with the most work
    // runs no more than `slack` over an even split of the kernel calls (18 tiles of a tiny layer
    // over 8 threads left five of them idle while the last two tiles ran). With more than one
    // thread, at least `leastTiles` tiles (16 a thread, or every kernel call a tile of its own):
    // with 5 a thread, the threads of a tiny layer's product waited for the last ones about a sixth
    // of its time.
    void tilesShareTheWorkEvenly_data() {
        QTest::addColumn<WhisperInstructions>("instructions");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("threads");
        QTest::addColumn<double>("slack");
        QTest::addColumn<int>("leastTiles");
        const auto avx2 = WhisperInstructions::avx2;
        QTest::newRow("large layer, 8 threads") << avx2 << 1500 << 1280 << 1280 << 8 << 0.01 << 128;
        QTest::newRow("large layer, 2 threads") << avx2 << 1500 << 1280 << 1280 << 2 << 0.01 << 32;
        QTest::newRow("large layer, 6 threads") << avx2 << 1500 << 1280 << 1280 << 6 << 0.02 << 96;
        QTest::newRow("tiny layer, 8 threads") << avx2 << 1500 << 384 << 384 << 8 << 0.01 << 128;
        QTest::newRow("small layer, 8 threads") << avx2 << 1500 << 768 << 768 << 8 << 0.01 << 128;
        QTest::newRow("small layer, 3 threads") << avx2 << 1500 << 768 << 768 << 3 << 0.01 << 48;
        QTest::newRow("first convolution, 8 threads")
            << avx2 << 3000 << 1280 << 384 << 8 << 0.01 << 128;
        QTest::newRow("AVX-512, large layer, 8 threads")
            << WhisperInstructions::avx512 << 1500 << 1280 << 1280 << 8 << 0.02 << 128;
        QTest::newRow("plain, tiny layer, 8 threads")
            << WhisperInstructions::plain << 1500 << 384 << 384 << 8 << 0.01 << 128;
        QTest::newRow("one thread") << avx2 << 1500 << 1280 << 1280 << 1 << 0.01 << 1;
        QTest::newRow("fewer kernel rows than threads")
            << avx2 << 7 << 1280 << 1280 << 8 << 0.0 << 80;
        QTest::newRow("one panel") << avx2 << 1500 << 20 << 1280 << 8 << 0.03 << 128;
    }
    void tilesShareTheWorkEvenly() {
        QFETCH(WhisperInstructions, instructions);
        QFETCH(int, n);
        QFETCH(int, rows);
        QFETCH(int, cols);
        QFETCH(int, threads);
        QFETCH(double, slack);
        QFETCH(int, leastTiles);
        const WhisperCaches caches{512 * 1024};
        const WhisperGemm::Blocking blocking = WhisperGemm::blocking(instructions, caches, cols);
        const auto [rowTiles, columnTiles] =
            WhisperGemm::tiling(n, rows, cols, threads, instructions, caches);
        const int kernelRows = instructions == WhisperInstructions::avx512 ? 12
                               : instructions == WhisperInstructions::avx2 ? 6
                                                                           : 1;
        const int groups = (n + kernelRows - 1) / kernelRows;
        const int panels = (rows + WhisperGemm::PanelWidth - 1) / WhisperGemm::PanelWidth;
        QVERIFY(rowTiles >= 1 && rowTiles <= groups);
        QVERIFY(columnTiles >= 1 && columnTiles <= panels);
        const int largestRows = (groups + rowTiles - 1) / rowTiles * kernelRows;
        const int largestPanels = (panels + columnTiles - 1) / columnTiles;
        QVERIFY2(largestPanels <= blocking.tilePanels, "more panels than the second level holds");
        QVERIFY2(largestRows <= 384 + kernelRows, "more rows than a tile takes");
        QVERIFY2(rowTiles * columnTiles >= leastTiles, "too few tiles for a short wait at the end");
        // Kernel calls of the thread that runs the most tiles, against an even share of all.
        const int tilesPerThread = (rowTiles * columnTiles + threads - 1) / threads;
        const double most =
            static_cast<double>(tilesPerThread) * (largestRows / kernelRows) * largestPanels;
        const double share = static_cast<double>(groups) * panels / threads;
        QVERIFY2(most <= std::max(share * (1.0 + slack), static_cast<double>(largestPanels)),
                 qPrintable(QStringLiteral("%1 × %2 tiles: %3 kernel calls against a share of %4")
                                .arg(rowTiles)
                                .arg(columnTiles)
                                .arg(most)
                                .arg(share)));
    }

    // A panel holds the same bits whatever the set and the stores: whole lines of 16 columns, a
    // block of 8 past them, single columns past that, fewer rows than a panel, and the extremes of
    // f32 (signed zero, the smallest subnormal, the largest finite values, infinities) moved
    // unchanged. A streamed panel not on a cache line is written through the caches, and nothing
    // before or after the panel is touched.
    void panelsAreTheSameWithEverySet_data() {
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("offset");
        QTest::newRow("whole lines, a full panel") << 64 << 32 << 0;
        QTest::newRow("a layer's rows, fewer than a panel") << 1280 << 17 << 0;
        QTest::newRow("a block past whole lines") << 24 << 32 << 0;
        QTest::newRow("lines, a block and single columns, one row") << 45 << 1 << 0;
        QTest::newRow("fewer columns than a block") << 5 << 9 << 0;
        QTest::newRow("not on a cache line") << 48 << 30 << 1;
    }
    void panelsAreTheSameWithEverySet() {
        QFETCH(int, cols);
        QFETCH(int, count);
        QFETCH(int, offset);
        std::mt19937 random(static_cast<unsigned>(cols * 33 + count));
        const size_t ld = static_cast<size_t>(cols) + 3;
        auto rows = randomValues(ld * WhisperGemm::PanelWidth, random);
        using Limits = std::numeric_limits<float>;
        const float extremes[] = {
            -0.0f,          Limits::denorm_min(), -Limits::denorm_min(), Limits::max(),
            -Limits::max(), Limits::infinity(),   -Limits::infinity()};
        for (size_t i = 0; i < std::size(extremes); ++i)
            rows[(i % count) * ld + (i * 13) % cols] = extremes[i];
        const size_t size = WhisperGemm::packedSize(WhisperGemm::PanelWidth, cols) + 2 * offset;
        // The layout itself: row r, column c at c · PanelWidth + r, zero past `count`.
        WhisperGemm::Floats expected(size, 7.0f);
        for (int c = 0; c < cols; ++c) {
            for (int r = 0; r < WhisperGemm::PanelWidth; ++r)
                expected[offset + static_cast<size_t>(c) * WhisperGemm::PanelWidth + r] =
                    r < count ? rows[r * ld + c] : 0.0f;
        }
        const std::pair<WhisperInstructions, const char*> versions[] = {
            {WhisperInstructions::plain, "plain"},
            {WhisperInstructions::avx2, "AVX2"},
            {WhisperInstructions::avx512, "AVX-512"},
            {WhisperInstructions::avx512vnni, "AVX512-VNNI"}};
        for (const auto& [instructions, name] : versions) {
            if (!WhisperCpu::supports(instructions))
                continue;
            for (const WhisperGemm::PanelStores stores :
                 {WhisperGemm::PanelStores::cached, WhisperGemm::PanelStores::streamed}) {
                WhisperGemm::Floats panel(size, 7.0f);
                WhisperGemm::packPanel(rows.data(), ld, count, cols, panel.data() + offset, stores,
                                       instructions);
                QVERIFY2(
                    std::memcmp(panel.data(), expected.data(), size * sizeof(float)) == 0,
                    qPrintable(QStringLiteral("%1, %2 stores")
                                   .arg(name)
                                   .arg(stores == WhisperGemm::PanelStores::cached ? "cached"
                                                                                   : "streamed")));
            }
        }
    }

    // Weights packed in panels and multiplied on a pool: weight rows that fill no whole panel,
    // tiles of x rows and weights spread over the threads, row tiles that shrink towards the end
    // and row tiles of one kernel's rows each, with the pieces of another step among the tiles,
    // each run once and the product the same.
    void packedWeightsOnThePool_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("alongside");
        QTest::newRow("one thread") << 40 << 70 << 30 << 1 << 0;
        QTest::newRow("one thread, pieces alongside") << 40 << 70 << 30 << 1 << 5;
        QTest::newRow("more tiles than rows of x") << 100 << 64 << 9 << 4 << 0;
        QTest::newRow("a layer's shape, small") << 384 << 384 << 150 << 3 << 0;
        QTest::newRow("a layer's shape, its successor's panels alongside")
            << 384 << 384 << 150 << 3 << 12;
        QTest::newRow("many tiles over many threads") << 500 << 48 << 400 << 8 << 0;
        QTest::newRow("more pieces alongside than tiles") << 100 << 64 << 9 << 8 << 1000;
        QTest::newRow("row tiles shrinking, pieces among them") << 256 << 64 << 600 << 2 << 9;
        QTest::newRow("a row tile for each kernel's rows, pieces among them")
            << 32 << 64 << 84 << 8 << 3;
    }
    void packedWeightsOnThePool() {
        QFETCH(int, rows);
        QFETCH(int, cols);
        QFETCH(int, n);
        QFETCH(int, threads);
        QFETCH(int, alongside);
        std::mt19937 random(static_cast<unsigned>(rows * 31 + cols + n));
        const auto weights = randomValues(static_cast<size_t>(rows) * cols, random);
        const auto x = randomValues(static_cast<size_t>(n) * cols, random);
        const auto bias = randomValues(static_cast<size_t>(rows), random);
        WhisperGemm::Floats packed(WhisperGemm::packedSize(rows, cols), 1.0f);
        for (int first = 0; first < rows; first += WhisperGemm::PanelWidth) {
            WhisperGemm::packPanel(weights.data() + static_cast<size_t>(first) * cols,
                                   static_cast<size_t>(cols),
                                   std::min(WhisperGemm::PanelWidth, rows - first), cols,
                                   packed.data() + static_cast<size_t>(first) * cols);
        }
        // The rows past the last weight row are zero.
        if (rows % WhisperGemm::PanelWidth != 0)
            QCOMPARE(packed.back(), 0.0f);
        // Wᵀ as a plain matrix for the expected values.
        std::vector<float> transposed(static_cast<size_t>(cols) * rows);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c)
                transposed[static_cast<size_t>(c) * rows + r] =
                    weights[static_cast<size_t>(r) * cols + c];
        }
        const size_t ldy = static_cast<size_t>(rows) + 1;
        std::vector<float> y(ldy * n, 7.0f);
        const Expected e =
            expectedProduct(x, cols, n, cols, transposed, rows, rows, y, ldy, false, bias.data());
        WhisperThreadPool pool(threads);
        std::vector<std::atomic<int>> runs(static_cast<size_t>(alongside));
        const WhisperGemm::Alongside pieces{runs.size(), [&runs](size_t piece) { ++runs[piece]; }};
        WhisperGemm::multiply(packed.data(), rows, cols, x.data(), cols, n, y.data(), ldy, false,
                              bias.data(), pool, pieces);
        compare(y, ldy, n, rows, e, "packed");
        for (size_t piece = 0; piece < runs.size(); ++piece)
            QVERIFY2(
                runs[piece] == 1,
                qPrintable(
                    QStringLiteral("piece %1 ran %2 times").arg(piece).arg(runs[piece].load())));
    }

    // The integer road against double-precision sums of the same integers and scales: rows of x
    // that fill no kernel, panels cut short, one block and several, the largest integers
    // (±32767 by −16 and 15, or by −128 and 127 as q8_0 has them) with scales far apart, the
    // pieces of another step alongside. Every set packs the same bytes and every kernel gives
    // the same values, on any number of threads (one order of sums for each value of y).
    void integerProductMatchesDouble_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("accumulate");
        QTest::addColumn<bool>("largest");
        QTest::newRow("one row of x, one block") << 1 << 32 << 32 << 1 << false << false;
        QTest::newRow("rows filling no kernel, a panel and a row")
            << 7 << 33 << 64 << 2 << true << false;
        QTest::newRow("a kernel and one row more, a short panel")
            << 13 << 5 << 96 << 3 << false << false;
        QTest::newRow("largest integers, scales far apart") << 12 << 40 << 128 << 2 << true << true;
        QTest::newRow("many tiles over many threads") << 150 << 100 << 160 << 8 << false << false;
    }
    void integerProductMatchesDouble() {
        QFETCH(int, n);
        QFETCH(int, rows);
        QFETCH(int, cols);
        QFETCH(int, threads);
        QFETCH(bool, accumulate);
        QFETCH(bool, largest);
        const int blocks = cols / WhisperGemm::IntegerBlock;
        std::mt19937 random(static_cast<unsigned>(n * 131 + rows * 7 + cols));
        std::uniform_int_distribution<int> input(-32767, 32767);
        std::uniform_int_distribution<int> weight(largest ? -128 : -16, largest ? 127 : 15);
        std::uniform_real_distribution<float> scale(0.5f, 2.0f);
        std::vector<int16_t> x(static_cast<size_t>(n) * cols);
        std::vector<int16_t> w(static_cast<size_t>(rows) * cols);
        for (int16_t& v : x)
            v = static_cast<int16_t>(largest ? (input(random) < 0 ? -32767 : 32767)
                                             : input(random));
        for (int16_t& v : w)
            v = static_cast<int16_t>(largest ? (weight(random) < 0 ? -128 : 127) : weight(random));
        // Scales of x from 1e-30 to 1e10 and of the weights from 1e-8 to 1e8 when `largest`.
        std::vector<float> xScales(static_cast<size_t>(n) * blocks);
        std::vector<float> wScales(static_cast<size_t>(rows) * blocks);
        for (size_t i = 0; i < xScales.size(); ++i)
            xScales[i] = scale(random) * (largest ? (i % 3 == 0   ? 1e-30f
                                                     : i % 3 == 1 ? 1.0f
                                                                  : 1e10f)
                                                  : 1e-4f);
        for (size_t i = 0; i < wScales.size(); ++i)
            wScales[i] = scale(random) * (largest ? (i % 2 == 0 ? 1e-8f : 1e8f) : 1e-2f);
        const auto bias = randomValues(static_cast<size_t>(rows), random);
        const size_t ldy = static_cast<size_t>(rows) + 1;
        const std::vector<float> initial = randomValues(ldy * n, random);

        const size_t panelBytes = WhisperGemm::integerPanelBytes(cols);
        const auto pack = [&](WhisperInstructions instructions) {
            WhisperGemm::Bytes packed(WhisperGemm::integerPackedSize(rows, cols), std::byte{1});
            for (int first = 0; first < rows; first += WhisperGemm::PanelWidth)
                WhisperGemm::packIntegerPanel(
                    w.data() + static_cast<size_t>(first) * cols,
                    wScales.data() + static_cast<size_t>(first) * blocks, static_cast<size_t>(cols),
                    std::min(WhisperGemm::PanelWidth, rows - first), cols,
                    packed.data() +
                        static_cast<size_t>(first / WhisperGemm::PanelWidth) * panelBytes,
                    instructions);
            return packed;
        };
        const WhisperGemm::Bytes packed = pack(WhisperInstructions::plain);
        const WhisperInstructions sets[] = {WhisperInstructions::avx2, WhisperInstructions::avx512,
                                            WhisperInstructions::avx512vnni};
        for (const WhisperInstructions instructions : sets) {
            if (WhisperCpu::supports(instructions))
                QVERIFY(pack(instructions) == packed);
        }

        const auto run = [&](WhisperInstructions instructions, int poolThreads) {
            std::vector<float> y = initial;
            WhisperThreadPool pool(poolThreads);
            std::vector<std::atomic<int>> runs(5);
            const WhisperGemm::Alongside pieces{runs.size(),
                                                [&runs](size_t piece) { ++runs[piece]; }};
            WhisperGemm::multiplyIntegers(packed.data(), rows, cols, {x.data(), xScales.data()}, n,
                                          y.data(), ldy, accumulate, bias.data(), pool, pieces,
                                          instructions);
            for (const std::atomic<int>& count : runs)
                [&] { QCOMPARE(count.load(), 1); }();
            return y;
        };
        const std::vector<float> plain = run(WhisperInstructions::plain, 1);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < rows; ++j) {
                double sum = accumulate ? initial[i * ldy + j] : 0.0;
                double magnitude = std::fabs(sum) + std::fabs(bias[j]);
                sum += bias[j];
                for (int b = 0; b < blocks; ++b) {
                    double integer = 0.0;
                    for (int p = 0; p < WhisperGemm::IntegerBlock; ++p) {
                        const size_t at = static_cast<size_t>(b) * WhisperGemm::IntegerBlock + p;
                        integer += static_cast<double>(x[i * cols + at]) * w[j * cols + at];
                    }
                    const double term = integer * xScales[i * blocks + b] * wScales[j * blocks + b];
                    sum += term;
                    magnitude += std::fabs(term);
                }
                const double actual = plain[i * ldy + j];
                QVERIFY2(std::fabs(actual - sum) <= 1e-6 * magnitude,
                         qPrintable(QStringLiteral("y[%1][%2] = %3, expected %4")
                                        .arg(i)
                                        .arg(j)
                                        .arg(actual)
                                        .arg(sum)));
            }
            QCOMPARE(plain[i * ldy + rows], initial[i * ldy + rows]);
        }
        for (const WhisperInstructions instructions : sets) {
            if (!WhisperCpu::supports(instructions))
                continue;
            for (const int poolThreads : {1, threads})
                QVERIFY(run(instructions, poolThreads) == plain);
        }
    }

    // Buffers on both sides of the size that gets a mapping of its own: aligned as the products
    // need, every value kept through the growth that moves a buffer from one kind to the other,
    // and the last page writable (a mapping cut short would end the run here).
    void buffersKeepTheirValues_data() {
        QTest::addColumn<size_t>("first");
        QTest::addColumn<size_t>("grown");
        const size_t huge = WhisperGemm::HugePage / sizeof(float);
        QTest::newRow("small") << size_t{100} << size_t{1000};
        QTest::newRow("small into mapped") << huge - 1 << huge;
        QTest::newRow("mapped, not whole pages") << huge + 1 << 3 * huge + 4097;
        QTest::newRow("mapped, whole huge pages") << 2 * huge << 4 * huge;
    }
    void buffersKeepTheirValues() {
        QFETCH(size_t, first);
        QFETCH(size_t, grown);
        WhisperGemm::Floats values(first);
        for (size_t i = 0; i < first; ++i)
            values[i] = static_cast<float>(i % 9973);
        values.resize(grown, -1.0f);
        const auto address = reinterpret_cast<uintptr_t>(values.data());
        QCOMPARE(address % WhisperGemm::CacheLine, uintptr_t{0});
        if (grown * sizeof(float) >= WhisperGemm::HugePage)
            QCOMPARE(address % WhisperGemm::HugePage, uintptr_t{0});
        for (size_t i = 0; i < first; ++i)
            QCOMPARE(values[i], static_cast<float>(i % 9973));
        QCOMPARE(values[first], -1.0f);
        values.back() = 5.0f;
        QCOMPARE(values.back(), 5.0f);
    }
};

QTEST_GUILESS_MAIN(TestWhisperGemm)
#include "tst_WhisperGemm.moc"
