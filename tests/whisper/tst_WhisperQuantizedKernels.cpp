#include "whisper/GgmlTensor.h"
#include "whisper/WhisperQuantizedKernels.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace {

enum class Blocks { Random, ZeroScales, SomeZeroScales, Largest, Smallest, HugeScales };

void putHalf(std::vector<std::byte>& row, size_t at, uint16_t half) {
    std::memcpy(row.data() + at, &half, sizeof half);
}

// A row of `blocks` blocks of `type` filled as `kind` says.
std::vector<std::byte> quantizedRow(GgmlType type, int blocks, Blocks kind, std::mt19937& random) {
    const auto bytes = static_cast<size_t>(Ggml::blockBytes(type));
    std::vector<std::byte> row(bytes * static_cast<size_t>(blocks));
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_real_distribution<float> scale(-2.0f, 2.0f);
    const size_t halves = type == GgmlType::Q5_1 ? 2 : 1;
    for (int b = 0; b < blocks; ++b) {
        const size_t start = bytes * static_cast<size_t>(b);
        for (size_t i = start + 2 * halves; i < start + bytes; ++i) {
            if (kind == Blocks::Largest)
                row[i] = static_cast<std::byte>(type == GgmlType::Q8_0 ? 0x7f : 0xff);
            else if (kind == Blocks::Smallest)
                row[i] = static_cast<std::byte>(type == GgmlType::Q8_0 ? 0x80 : 0x00);
            else
                row[i] = static_cast<std::byte>(byte(random));
        }
        for (size_t h = 0; h < halves; ++h) {
            uint16_t half = Ggml::floatToHalf(scale(random));
            if (kind == Blocks::ZeroScales || (kind == Blocks::SomeZeroScales && b % 2 == 0))
                half = 0;
            else if (kind == Blocks::HugeScales)
                half = b % 2 == 0 ? 0x7bff : 0xfbff; // ±65504
            putHalf(row, start + 2 * h, half);
        }
    }
    return row;
}

// What the rows of x hold: random values; every other block zero; in each block one value a
// thousand times the others, so that the integers of the vector versions leave the small values
// only a few steps; every other block below 1e-36, too small for a step of its own; or every
// value of a block at its largest magnitude, of one sign a block, for the largest sums of
// integers.
enum class Inputs { Random, ZeroBlocks, Spikes, Tiny, Level };

std::vector<float> inputRows(size_t ldx, int rows, Inputs kind, std::mt19937& random) {
    std::vector<float> x(ldx * static_cast<size_t>(rows));
    std::uniform_real_distribution<float> input(-1.0f, 1.0f);
    for (size_t i = 0; i < x.size(); ++i) {
        const size_t block = i % ldx / 32;
        if (kind == Inputs::ZeroBlocks && block % 2 == 0)
            x[i] = 0.0f;
        else if (kind == Inputs::Spikes && i % ldx % 32 == block % 32)
            x[i] = 1000.0f * input(random);
        else if (kind == Inputs::Tiny && block % 2 == 0)
            x[i] = 1e-36f * input(random);
        else if (kind == Inputs::Level)
            x[i] = block % 2 == 0 ? 0.5f : -0.5f;
        else
            x[i] = input(random);
    }
    return x;
}

// Σ |w[c] · x[c]|, what the f32 rounding of a product scales with.
double magnitude(const std::vector<float>& weights, const float* x) {
    double sum = 0.0;
    for (size_t c = 0; c < weights.size(); ++c)
        sum += std::fabs(static_cast<double>(weights[c]) * x[c]);
    return sum;
}

// How far a product may be from the exact one: f32 rounding, and for the vector versions the
// rounding of x to its integers. A step is the block's largest magnitude over InputSteps, or
// 1 / FLT_MAX where that is smaller; a value is off by at most half a step, plus the f32
// rounding of value / step (up to InputSteps · 2⁻²⁴ ≈ 0.002 steps) and of the step itself.
double tolerance(WhisperInstructions instructions, const std::vector<float>& weights,
                 const float* x) {
    double rounding = 0.0;
    for (size_t start = 0; start < weights.size(); start += 32) {
        double largest = 0.0;
        double blockWeights = 0.0;
        for (size_t c = start; c < start + 32; ++c) {
            largest = std::max(largest, std::fabs(static_cast<double>(x[c])));
            blockWeights += std::fabs(static_cast<double>(weights[c]));
        }
        const double step = largest > 0.0 ? std::max(largest / WhisperQuantizedKernels::InputSteps,
                                                     1.0 / std::numeric_limits<float>::max())
                                          : 0.0;
        rounding += blockWeights * 0.503 * step;
    }
    return 2e-6 * magnitude(weights, x) +
           (instructions == WhisperInstructions::plain ? 0.0 : rounding);
}

} // namespace

// The quantised products against dequantising the same blocks and multiplying in double, for
// every version the processor runs, on the rows as the file has them and as arrange() lays them
// out; the AVX-512 products against the AVX2 ones, which take the
// same integers of x; the fast dequantisation against the plain one.
class TestWhisperQuantizedKernels : public QObject {
    Q_OBJECT
private slots:
    void matchesDequantisedDot_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("inputs");
        QTest::addColumn<int>("rows");
        const std::pair<GgmlType, const char*> types[] = {
            {GgmlType::Q5_0, "q5_0"}, {GgmlType::Q5_1, "q5_1"}, {GgmlType::Q8_0, "q8_0"}};
        const std::pair<Blocks, const char*> kinds[] = {{Blocks::Random, "random"},
                                                        {Blocks::ZeroScales, "zero scales"},
                                                        {Blocks::SomeZeroScales, "some zero"},
                                                        {Blocks::Largest, "largest values"},
                                                        {Blocks::Smallest, "smallest values"},
                                                        {Blocks::HugeScales, "largest scales"}};
        const std::pair<Inputs, const char*> inputs[] = {{Inputs::ZeroBlocks, "x zero blocks"},
                                                         {Inputs::Spikes, "x spikes"},
                                                         {Inputs::Tiny, "x tiny blocks"},
                                                         {Inputs::Level, "x level"}};
        // One block, an odd number of blocks, a run of eight with one or seven after it, two
        // runs, and a decoder row (1280 values).
        const int lengths[] = {1, 7, 9, 15, 16, 40};
        int rows = 0;
        // 1 to 7 rows of x: one group of rows and a group with a remainder.
        const auto add = [&](GgmlType type, const char* typeName, Blocks kind, const char* kindName,
                             Inputs input, const char* inputName, int blocks) {
            rows = rows % 7 + 1;
            QTest::addRow("%s, %s, %s, %d blocks, %d rows", typeName, kindName, inputName, blocks,
                          rows)
                << static_cast<int>(type) << blocks << static_cast<int>(kind)
                << static_cast<int>(input) << rows;
        };
        for (const auto& [type, typeName] : types) {
            for (const int blocks : lengths) {
                for (const auto& [kind, kindName] : kinds)
                    add(type, typeName, kind, kindName, Inputs::Random, "x random", blocks);
                for (const auto& [input, inputName] : inputs)
                    add(type, typeName, Blocks::Random, "random", input, inputName, blocks);
                // The largest integers of x against the largest values of either sign.
                add(type, typeName, Blocks::Largest, "largest values", Inputs::Level, "x level",
                    blocks);
                add(type, typeName, Blocks::Smallest, "smallest values", Inputs::Level, "x level",
                    blocks);
            }
        }
    }
    void matchesDequantisedDot() {
        QFETCH(int, type);
        QFETCH(int, blocks);
        QFETCH(int, kind);
        QFETCH(int, inputs);
        QFETCH(int, rows);
        const auto ggmlType = static_cast<GgmlType>(type);
        std::mt19937 random(static_cast<unsigned>(type * 1000 + blocks * 10 + kind + 7 * inputs));
        // 37 weight rows back to back. Arranged for AVX-512 (with or without VNNI): two groups of
        // sixteen side by side and five rows alone; for AVX2, four groups of eight and five rows
        // alone; for plain, each row alone.
        constexpr int WeightRows = 37;
        const auto weights =
            quantizedRow(ggmlType, WeightRows * blocks, static_cast<Blocks>(kind), random);
        const int count = 32 * blocks;
        const int values = WeightRows * count;
        std::vector<float> dequantized(static_cast<size_t>(values));
        Ggml::dequantize(ggmlType, weights.data(), dequantized.data(), values);
        std::vector<float> rowValues[WeightRows];
        for (int w = 0; w < WeightRows; ++w)
            rowValues[w].assign(dequantized.begin() + w * count,
                                dequantized.begin() + (w + 1) * count);

        // Rows of x with a stride wider than the row; the results of weight row w and row r of x
        // at w + r · OutStride, the values between them left as they were.
        const size_t ldx = static_cast<size_t>(count) + 5;
        const auto x = inputRows(ldx, rows, static_cast<Inputs>(inputs), random);
        const auto xRow = [&](int r) { return x.data() + static_cast<size_t>(r) * ldx; };
        constexpr size_t OutStride = WeightRows + 1;
        const auto at = [](int w, int r) { return static_cast<size_t>(r) * OutStride + w; };
        const auto untouched = [&](const std::vector<float>& out) {
            for (int r = 0; r < rows; ++r) {
                for (size_t k = WeightRows; k < OutStride; ++k) {
                    if (out[static_cast<size_t>(r) * OutStride + k] != -1.0f)
                        return false;
                }
            }
            return true;
        };

        const WhisperInstructions versions[] = {
            WhisperInstructions::plain, WhisperInstructions::avx2, WhisperInstructions::avx512,
            WhisperInstructions::avx512vnni};
        std::vector<float> results[std::size(versions)];
        std::vector<float> arrangedResults[std::size(versions)];
        WhisperQuantizedKernels::Activations activations;
        for (size_t v = 0; v < std::size(versions); ++v) {
            const WhisperInstructions instructions = versions[v];
            if (!WhisperCpu::supports(instructions))
                continue;
            std::vector<float> expanded(static_cast<size_t>(values));
            WhisperQuantizedKernels::dequantize(ggmlType, weights.data(), values, expanded.data(),
                                                instructions);
            QVERIFY(expanded == dequantized);
            // Laid out in two parts, as the model's load does on several threads.
            std::vector<std::byte> arranged(weights.size());
            const int split = WhisperQuantizedKernels::arrangedGroupRows(ggmlType, instructions);
            WhisperQuantizedKernels::arrange(ggmlType, weights.data(), WeightRows, 0, split, count,
                                             arranged.data(), instructions);
            WhisperQuantizedKernels::arrange(ggmlType, weights.data(), WeightRows, split,
                                             WeightRows, count, arranged.data(), instructions);
            if (split == 1)
                QCOMPARE(arranged == weights,
                         !WhisperQuantizedKernels::arranges(ggmlType) || blocks < 8);
            std::fill(expanded.begin(), expanded.end(), 0.0f);
            for (int w = 0; w < WeightRows; ++w)
                WhisperQuantizedKernels::dequantizeArranged(
                    ggmlType, arranged.data(), WeightRows, w, count,
                    expanded.data() + static_cast<size_t>(w) * count, instructions);
            QVERIFY(expanded == dequantized);
            std::vector<float>& out = results[v];
            out.assign(OutStride * static_cast<size_t>(rows), -1.0f);
            WhisperQuantizedKernels::prepare(x.data(), ldx, rows, count, activations, instructions);
            WhisperQuantizedKernels::products(ggmlType, weights.data(), WeightRows, activations,
                                              out.data(), OutStride);
            QVERIFY(untouched(out));
            // The arranged rows: the same sums, added in another order by the vector versions.
            std::vector<float> fromArranged(out.size(), -1.0f);
            WhisperQuantizedKernels::arrangedProducts(ggmlType, arranged.data(), WeightRows, 0,
                                                      WeightRows, activations, fromArranged.data(),
                                                      OutStride, instructions);
            QVERIFY(untouched(fromArranged));
            arrangedResults[v] = fromArranged;
            // x prepared for another version does not change how the rows are read.
            for (const WhisperInstructions other : versions) {
                if (other == instructions || !WhisperCpu::supports(other))
                    continue;
                WhisperQuantizedKernels::Activations otherActivations;
                WhisperQuantizedKernels::prepare(x.data(), ldx, rows, count, otherActivations,
                                                 other);
                std::vector<float> mixed(out.size(), -1.0f);
                WhisperQuantizedKernels::arrangedProducts(ggmlType, arranged.data(), WeightRows, 0,
                                                          WeightRows, otherActivations,
                                                          mixed.data(), OutStride, instructions);
                QVERIFY2(mixed == fromArranged,
                         qPrintable(QStringLiteral("rows for version %1, x for %2")
                                        .arg(static_cast<int>(instructions))
                                        .arg(static_cast<int>(other))));
            }
            // A row's product does not hang on the rows multiplied with it (how a round's pieces
            // fall): pieces that cut groups give the same bits, and so does each row alone with
            // one row of x.
            for (const int cut : {5, 16, 19, 32}) {
                std::vector<float> pieces(out.size(), -1.0f);
                WhisperQuantizedKernels::arrangedProducts(ggmlType, arranged.data(), WeightRows, 0,
                                                          cut, activations, pieces.data(),
                                                          OutStride, instructions);
                WhisperQuantizedKernels::arrangedProducts(
                    ggmlType, arranged.data(), WeightRows, cut, WeightRows, activations,
                    pieces.data() + cut, OutStride, instructions);
                QVERIFY2(pieces == fromArranged, qPrintable(QStringLiteral("version %1, cut at %2")
                                                                .arg(static_cast<int>(instructions))
                                                                .arg(cut)));
            }
            WhisperQuantizedKernels::Activations firstRow;
            WhisperQuantizedKernels::prepare(x.data(), ldx, 1, count, firstRow, instructions);
            std::vector<float> together(WeightRows);
            WhisperQuantizedKernels::arrangedProducts(ggmlType, arranged.data(), WeightRows, 0,
                                                      WeightRows, firstRow, together.data(), 1,
                                                      instructions);
            for (int w = 0; w < WeightRows; ++w) {
                float alone = 0.0f;
                WhisperQuantizedKernels::arrangedProducts(ggmlType, arranged.data(), WeightRows, w,
                                                          w + 1, firstRow, &alone, 1, instructions);
                QVERIFY2(alone == together[w],
                         qPrintable(QStringLiteral("version %1, row %2: alone %3, with others %4")
                                        .arg(static_cast<int>(instructions))
                                        .arg(w)
                                        .arg(static_cast<double>(alone), 0, 'g', 9)
                                        .arg(static_cast<double>(together[w]), 0, 'g', 9)));
            }
            for (int w = 0; w < WeightRows; ++w) {
                for (int r = 0; r < rows; ++r) {
                    const double bound = 1e-6 * magnitude(rowValues[w], xRow(r));
                    QVERIFY2(std::fabs(static_cast<double>(fromArranged[at(w, r)]) -
                                       out[at(w, r)]) <= bound,
                             qPrintable(QStringLiteral("version %1, %2 × %3: arranged %4, file %5")
                                            .arg(static_cast<int>(instructions))
                                            .arg(w)
                                            .arg(r)
                                            .arg(fromArranged[at(w, r)])
                                            .arg(out[at(w, r)])));
                    double expected = 0.0;
                    for (int c = 0; c < count; ++c)
                        expected += static_cast<double>(rowValues[w][c]) * xRow(r)[c];
                    const double actual = out[at(w, r)];
                    QVERIFY2(std::fabs(actual - expected) <=
                                 tolerance(instructions, rowValues[w], xRow(r)),
                             qPrintable(QStringLiteral("version %1, %2 × %3: %4 for %5")
                                            .arg(static_cast<int>(instructions))
                                            .arg(w)
                                            .arg(r)
                                            .arg(actual)
                                            .arg(expected)));
                }
            }
        }
        // AVX-512 with and without VNNI lay rows out alike and make the same integer sums of a
        // block, which they scale and add alike: the same bits.
        if (!arrangedResults[3].empty())
            QVERIFY(arrangedResults[3] == arrangedResults[2]);
        // The integer versions differ only in the order of their f32 sums.
        const std::vector<float>& avx2 = results[1];
        for (size_t v = 2; v < std::size(versions) && !avx2.empty(); ++v) {
            const std::vector<float>& wider = results[v];
            if (wider.empty())
                continue;
            for (int w = 0; w < WeightRows; ++w) {
                for (int r = 0; r < rows; ++r) {
                    const double bound = 1e-6 * magnitude(rowValues[w], xRow(r));
                    QVERIFY2(std::fabs(static_cast<double>(wider[at(w, r)]) - avx2[at(w, r)]) <=
                                 bound,
                             qPrintable(QStringLiteral("version %1, %2 × %3: %4, AVX2 %5")
                                            .arg(static_cast<int>(versions[v]))
                                            .arg(w)
                                            .arg(r)
                                            .arg(wider[at(w, r)])
                                            .arg(avx2[at(w, r)])));
                }
            }
        }
    }
    // The integers of the blocks of types without offsets, as the encoder's integer products
    // take them: integer times scale is the dequantised value, bit for bit, with every version,
    // and the integers stay within what the type holds (−16 … 15, −128 … 127).
    void integerBlocksMatchDequantize_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("kind");
        const std::pair<GgmlType, const char*> types[] = {{GgmlType::Q5_0, "q5_0"},
                                                          {GgmlType::Q8_0, "q8_0"}};
        const std::pair<Blocks, const char*> kinds[] = {{Blocks::Random, "random"},
                                                        {Blocks::SomeZeroScales, "some zero"},
                                                        {Blocks::Largest, "largest values"},
                                                        {Blocks::Smallest, "smallest values"},
                                                        {Blocks::HugeScales, "largest scales"}};
        for (const auto& [type, typeName] : types) {
            for (const auto& [kind, kindName] : kinds)
                QTest::addRow("%s, %s", typeName, kindName)
                    << static_cast<int>(type) << static_cast<int>(kind);
        }
    }
    void integerBlocksMatchDequantize() {
        QFETCH(int, type);
        QFETCH(int, kind);
        const auto ggmlType = static_cast<GgmlType>(type);
        constexpr int Blocks = 3;
        std::mt19937 random(static_cast<unsigned>(type * 17 + kind));
        const auto row = quantizedRow(ggmlType, Blocks, static_cast<::Blocks>(kind), random);
        std::vector<float> dequantized(Blocks * 32);
        Ggml::dequantize(ggmlType, row.data(), dequantized.data(), Blocks * 32);
        QVERIFY(WhisperQuantizedKernels::hasIntegerBlocks(ggmlType));
        const int most = ggmlType == GgmlType::Q8_0 ? 127 : 15;
        for (const WhisperInstructions instructions :
             {WhisperInstructions::plain, WhisperInstructions::avx2, WhisperInstructions::avx512,
              WhisperInstructions::avx512vnni}) {
            if (!WhisperCpu::supports(instructions))
                continue;
            std::vector<int16_t> integers(Blocks * 32, 1000);
            std::vector<float> scales(Blocks, -1.0f);
            WhisperQuantizedKernels::blockIntegers(ggmlType, row.data(), Blocks, integers.data(),
                                                   scales.data(), instructions);
            for (int i = 0; i < Blocks * 32; ++i) {
                QVERIFY(integers[i] >= -most - 1 && integers[i] <= most);
                QVERIFY2(static_cast<float>(integers[i]) * scales[i / 32] == dequantized[i],
                         qPrintable(QStringLiteral("version %1, value %2: %3 × %4 against %5")
                                        .arg(static_cast<int>(instructions))
                                        .arg(i)
                                        .arg(integers[i])
                                        .arg(scales[i / 32])
                                        .arg(dequantized[i])));
            }
        }
        QVERIFY(!WhisperQuantizedKernels::hasIntegerBlocks(GgmlType::Q5_1));
    }

    // Rows of x as integers per block by every version, a part of the rows at a time: the same
    // integers and scales as prepare() makes, bit for bit, for blocks of zeros, spikes, values
    // too small for a step, level blocks, the largest and the smallest normal floats, and values
    // half-way between two steps (rounded to even).
    void quantizedRowsMatchPrepare() {
        constexpr int Count = 96;
        constexpr int Rows = 13;
        std::mt19937 random(45);
        std::vector<float> x;
        for (const Inputs kind :
             {Inputs::Random, Inputs::ZeroBlocks, Inputs::Spikes, Inputs::Tiny, Inputs::Level}) {
            const auto rows = inputRows(Count, 2, kind, random);
            x.insert(x.end(), rows.begin(), rows.end());
        }
        for (const float extreme :
             {std::numeric_limits<float>::max(), std::numeric_limits<float>::min()}) {
            for (int i = 0; i < Count; ++i)
                x.push_back(i % 3 == 0 ? -extreme : extreme / static_cast<float>(i % 7 + 1));
        }
        for (int i = 0; i < Count; ++i)
            x.push_back(i % 32 == 0 ? 32767.0f : static_cast<float>(i % 32 - 16) + 0.5f);
        QCOMPARE(x.size(), size_t{Rows * Count});
        for (const WhisperInstructions instructions :
             {WhisperInstructions::plain, WhisperInstructions::avx2, WhisperInstructions::avx512,
              WhisperInstructions::avx512vnni}) {
            // prepare() keeps no integers for the plain version: it is held to the AVX2 ones.
            if (!WhisperCpu::supports(instructions) ||
                !WhisperCpu::supports(WhisperInstructions::avx2))
                continue;
            WhisperQuantizedKernels::Activations prepared;
            WhisperQuantizedKernels::prepare(x.data(), Count, Rows, Count, prepared,
                                             WhisperInstructions::avx2 > instructions
                                                 ? WhisperInstructions::avx2
                                                 : instructions);
            std::vector<int16_t> integers(x.size(), 1000);
            std::vector<float> scales(x.size() / 32, -1.0f);
            for (const auto& [first, last] : {std::pair{0, 5}, std::pair{5, 6}, std::pair{6, Rows}})
                WhisperQuantizedKernels::quantizeRows(x.data(), Count, first, last, Count,
                                                      integers.data(), scales.data(), instructions);
            QVERIFY(std::equal(integers.begin(), integers.end(), prepared.integers.begin(),
                               prepared.integers.end()));
            QVERIFY(std::equal(scales.begin(), scales.end(), prepared.scales.begin(),
                               prepared.scales.end()));
        }
    }
};

QTEST_GUILESS_MAIN(TestWhisperQuantizedKernels)
#include "tst_WhisperQuantizedKernels.moc"
