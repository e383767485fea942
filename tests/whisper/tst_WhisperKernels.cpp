#include "whisper/GgmlTensor.h"
#include "whisper/WhisperKernels.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr std::pair<WhisperInstructions, const char*> Versions[] = {
    {WhisperInstructions::plain, "plain"},
    {WhisperInstructions::avx2, "AVX2"},
    {WhisperInstructions::avx512, "AVX-512"}};

// What a row holds: random values in [-10, 10]; values spread over the whole range of finite
// exponentials, [-87, 0] from the largest, evenly; values a hundred apart, of which all but the
// largest underflow; a row of one value repeated; values of ±10³⁰.
enum class Row { Random, FullRange, FarApart, Equal, Huge };

// What an attention block's keys and queries hold: random values in [-1, 1]; values in
// [-40, 40], whose scores run to thousands and whose exponentials but a lane's largest few
// underflow; keys of 0, whose scores are all 0.
enum class Block { Random, Huge, Zero };

std::vector<float> makeRow(Row kind, int size, std::mt19937& random) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<float> row(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) {
        switch (kind) {
        case Row::Random:
            row[i] = 10.0f * unit(random);
            break;
        case Row::FullRange:
            row[i] =
                3.0f - 87.0f * static_cast<float>(i) / static_cast<float>(std::max(1, size - 1));
            break;
        case Row::FarApart:
            row[i] = -100.0f * static_cast<float>((i * 7) % size);
            break;
        case Row::Equal:
            row[i] = 2.5f;
            break;
        case Row::Huge:
            row[i] = unit(random) < 0.0f ? -1e30f : 1e30f;
            break;
        }
    }
    return row;
}

// e^x in single precision against double: the polynomial's and the rounding's error relative to
// the value, and the f32 rounding of the argument, which moves the result by as much relative to
// itself as the argument's size; below e^-87 the result may stop at the smallest normal values.
bool closeToExp(float actual, double argument) {
    const double expected = std::exp(argument);
    const double relative = 6e-7 + std::ldexp(std::fabs(argument), -23);
    return std::fabs(actual - expected) <= expected * relative + 2e-38;
}

} // namespace

// The exponentials, GELU and the attention's kernels against double, for every version the
// processor runs: rows around the vectors' widths and the values at the ends of the range.
class TestWhisperKernels : public QObject {
    Q_OBJECT
private slots:
    void exponentialsMatchDouble_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("kind");
        const auto add = [](const char* name, int size, Row kind) {
            QTest::newRow(name) << size << static_cast<int>(kind);
        };
        add("one value", 1, Row::Random);
        add("a vector less one", 7, Row::Random);
        add("one vector", 8, Row::Random);
        add("a vector and one", 9, Row::Random);
        add("two vectors less one", 15, Row::Random);
        add("sixteen lanes", 16, Row::Random);
        add("two vectors and one", 17, Row::Random);
        add("two sixteen-lane vectors less one", 31, Row::Random);
        add("four vectors and one", 33, Row::Random);
        add("a block", 256, Row::Random);
        add("a window", 1500, Row::Random);
        add("full range", 301, Row::FullRange);
        add("far apart", 37, Row::FarApart);
        add("equal", 21, Row::Equal);
        add("huge", 45, Row::Huge);
    }
    // exponentials() around the row's largest value; blockExponentials() over the same row as
    // two blocks, scaled, with the largest value so far carried from the first to the second.
    void exponentialsMatchDouble() {
        QFETCH(int, size);
        QFETCH(int, kind);
        std::mt19937 random(static_cast<unsigned>(size * 13 + kind));
        const std::vector<float> row = makeRow(static_cast<Row>(kind), size, random);
        const float top = *std::max_element(row.begin(), row.end());
        for (const auto& [instructions, name] : Versions) {
            if (!WhisperCpu::supports(instructions))
                continue;
            std::vector<float> exponentials = row;
            const double sum =
                WhisperKernels::exponentials(exponentials.data(), size, instructions);
            double expectedSum = 0.0;
            for (int i = 0; i < size; ++i) {
                const double argument = static_cast<double>(row[i]) - top;
                expectedSum += std::exp(argument);
                QVERIFY2(closeToExp(exponentials[i], argument),
                         qPrintable(QStringLiteral("%1: exponentials[%2] = %3 for %4")
                                        .arg(QLatin1String(name))
                                        .arg(i)
                                        .arg(static_cast<double>(exponentials[i]), 0, 'g', 9)
                                        .arg(argument)));
            }
            QVERIFY2(std::fabs(sum - expectedSum) <= expectedSum * 1e-6, name);

            const float scale = 0.125f;
            const int firstBlock = size / 2 + 1;
            std::vector<float> blocks = row;
            float blockTop = -std::numeric_limits<float>::infinity();
            const double firstSum = WhisperKernels::blockExponentials(
                blocks.data(), firstBlock, scale, blockTop, instructions);
            const float firstTop = blockTop;
            QCOMPARE(firstTop, *std::max_element(row.begin(), row.begin() + firstBlock));
            double secondSum = 0.0;
            if (firstBlock < size)
                secondSum = WhisperKernels::blockExponentials(
                    blocks.data() + firstBlock, size - firstBlock, scale, blockTop, instructions);
            QCOMPARE(blockTop, top);
            double expectedFirst = 0.0;
            double expectedSecond = 0.0;
            for (int i = 0; i < size; ++i) {
                const double argument =
                    (static_cast<double>(row[i]) - (i < firstBlock ? firstTop : top)) * scale;
                (i < firstBlock ? expectedFirst : expectedSecond) += std::exp(argument);
                QVERIFY2(closeToExp(blocks[i], argument),
                         qPrintable(QStringLiteral("%1: blockExponentials[%2] = %3 for %4")
                                        .arg(QLatin1String(name))
                                        .arg(i)
                                        .arg(static_cast<double>(blocks[i]), 0, 'g', 9)
                                        .arg(argument)));
            }
            QVERIFY2(std::fabs(firstSum - expectedFirst) <= expectedFirst * 1e-6, name);
            QVERIFY2(std::fabs(secondSum - expectedSecond) <= expectedSecond * 1e-6 + 1e-300, name);
        }
    }

    // The encoder attention's kernels over one block of keys against double, for every version
    // the processor runs: keys around the tiles of the scores (eight keys on AVX-512, four on
    // AVX2) and the runs their sums are kept in (64), head sizes around the vectors and the
    // panels of the values, blocks every lane sees and blocks of a causal prompt that lanes see
    // part of or none of, and scores of up to 10⁵ and of 0.
    void attentionKernelsMatchDouble_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("reach");
        QTest::addColumn<int>("kind");
        const auto add = [](const char* name, int count, int size, int reach, Block kind) {
            QTest::newRow(name) << count << size << reach << static_cast<int>(kind);
        };
        constexpr int All = 1 << 20;
        add("one key", 1, 64, All, Block::Random);
        add("a tile less a key", 7, 64, All, Block::Random);
        add("a tile and a key", 9, 64, All, Block::Random);
        add("a run of sums and a key", 65, 64, All, Block::Random);
        add("a block", 200, 64, All, Block::Random);
        add("head of 3", 20, 3, All, Block::Random);
        add("head of 48", 20, 48, All, Block::Random);
        add("head of 72", 20, 72, All, Block::Random);
        add("first lane sees one key", 20, 64, 1, Block::Random);
        add("first lanes see none", 20, 64, -10, Block::Random);
        add("no lane sees any", 9, 64, -47, Block::Random);
        add("huge scores", 40, 64, All, Block::Huge);
        add("zero scores", 40, 64, All, Block::Zero);
    }
    // Scores, each lane's largest and their exponentials, then a values product added onto
    // results. The vector versions' FMAs run in one order, so that the scores of keys taken in two
    // calls and the results of fewer rows are the same to the bit, and AVX2's are AVX-512's.
    void attentionKernelsMatchDouble() {
        QFETCH(int, count);
        QFETCH(int, size);
        QFETCH(int, reach);
        QFETCH(int, kind);
        using WhisperKernels::AttentionLanes;
        std::mt19937 random(static_cast<unsigned>(count * 97 + size * 5 + reach + kind));
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        const float magnitude = static_cast<Block>(kind) == Block::Huge ? 40.0f : 1.0f;
        const size_t ld = static_cast<size_t>(size) + 5;
        std::vector<float> keys(ld * count);
        for (float& k : keys)
            k = static_cast<Block>(kind) == Block::Zero ? 0.0f : magnitude * unit(random);
        std::vector<double> query(static_cast<size_t>(AttentionLanes) * size);
        std::vector<float> queries(static_cast<size_t>(64) * size);
        for (int l = 0; l < AttentionLanes; ++l) {
            for (int d = 0; d < size; ++d) {
                const float q = magnitude * unit(random);
                query[static_cast<size_t>(l) * size + d] = q;
                queries[static_cast<size_t>(l / 32 * size + d) * 32 + l % 32] = q;
            }
        }
        // The values in two-panel rows of 32, a panel's rows a line apart past the other's.
        const size_t panelStride = static_cast<size_t>(32) * count + 16;
        std::vector<float> values(panelStride * ((size + 31) / 32));
        for (float& v : values)
            v = unit(random);
        const auto value = [&](int j, int c) {
            return static_cast<double>(values[c / 32 * panelStride + j * 32 + c % 32]);
        };
        // Lanes 0, 5, … carry a largest score from an earlier block.
        std::vector<float> before(AttentionLanes, -std::numeric_limits<float>::infinity());
        for (int l = 0; l < AttentionLanes; l += 5)
            before[l] = 0.5f;
        const auto seen = [&](int j, int l) { return j < reach + l; };
        const float scale = 0.125f;
        const int rows = 13;
        const size_t ldo = static_cast<size_t>(size) + 3;

        std::vector<float> lastScores;
        std::vector<float> lastResults;
        for (const auto& [instructions, name] : Versions) {
            if (!WhisperCpu::supports(instructions))
                continue;
            const auto where = [&](const char* what, int j, int l, double actual, double expected) {
                return QStringLiteral("%1: %2 of key %3, lane %4: %5 for %6")
                    .arg(QLatin1String(name), QLatin1String(what))
                    .arg(j)
                    .arg(l)
                    .arg(actual, 0, 'g', 9)
                    .arg(expected, 0, 'g', 9);
            };
            std::vector<float> scores(static_cast<size_t>(AttentionLanes) * count);
            std::vector<float> tops = before;
            WhisperKernels::attentionScores(keys.data(), ld, count, size, queries.data(), reach,
                                            scores.data(), tops.data(), instructions);
            for (int l = 0; l < AttentionLanes; ++l) {
                float top = before[l];
                for (int j = 0; j < count; ++j) {
                    double expected = 0.0;
                    double sizes = 0.0;
                    for (int d = 0; d < size; ++d) {
                        const double term = keys[j * ld + d] * query[l * size + d];
                        expected += term;
                        sizes += std::fabs(term);
                    }
                    const float actual = scores[static_cast<size_t>(j) * AttentionLanes + l];
                    QVERIFY2(std::fabs(actual - expected) <= 1e-6 * sizes,
                             qPrintable(where("score", j, l, actual, expected)));
                    if (seen(j, l))
                        top = std::max(top, actual);
                }
                QVERIFY2(tops[l] == top,
                         qPrintable(where("largest score", count, l, tops[l], top)));
            }
            if (!lastScores.empty()) {
                QVERIFY2(scores == lastScores, name);
            }
            // The same keys in two calls, the second's keys counted from its own first.
            if (instructions != WhisperInstructions::plain && count > 1) {
                const int split = count / 2 + 1;
                std::vector<float> parts(scores.size());
                std::vector<float> partTops = before;
                WhisperKernels::attentionScores(keys.data(), ld, split, size, queries.data(), reach,
                                                parts.data(), partTops.data(), instructions);
                WhisperKernels::attentionScores(keys.data() + split * ld, ld, count - split, size,
                                                queries.data(), reach - split,
                                                parts.data() + split * AttentionLanes,
                                                partTops.data(), instructions);
                QVERIFY2(parts == scores && partTops == tops, name);
            }

            std::vector<float> exponentials = scores;
            std::vector<double> sums(AttentionLanes, -1.0);
            WhisperKernels::attentionExponentials(exponentials.data(), count, tops.data(), scale,
                                                  reach, sums.data(), instructions);
            for (int l = 0; l < AttentionLanes; ++l) {
                double expectedSum = 0.0;
                for (int j = 0; j < count; ++j) {
                    const size_t at = static_cast<size_t>(j) * AttentionLanes + l;
                    const double argument = (static_cast<double>(scores[at]) - tops[l]) * scale;
                    if (!seen(j, l)) {
                        QVERIFY2(
                            exponentials[at] == 0.0f,
                            qPrintable(where("unseen exponential", j, l, exponentials[at], 0.0)));
                        continue;
                    }
                    QVERIFY2(closeToExp(exponentials[at], argument),
                             qPrintable(
                                 where("exponential", j, l, exponentials[at], std::exp(argument))));
                    expectedSum += exponentials[at];
                }
                QVERIFY2(std::fabs(sums[l] - expectedSum) <= expectedSum * 1e-6,
                         qPrintable(where("sum", count, l, sums[l], expectedSum)));
            }

            // Random weights onto results that hold values already; the rows past `rows` and the
            // values past `size` stay as they were.
            std::vector<float> weights(static_cast<size_t>(AttentionLanes) * count);
            std::mt19937 weightRandom(7);
            for (float& w : weights)
                w = 0.5f * (unit(weightRandom) + 1.0f);
            std::vector<float> results(ldo * (rows + 1), 3.0f);
            WhisperKernels::attentionValues(weights.data(), rows, count, values.data(), 32,
                                            panelStride, size, results.data(), ldo, true,
                                            instructions);
            for (int i = 0; i <= rows; ++i) {
                for (int c = 0; c < static_cast<int>(ldo); ++c) {
                    double expected = 3.0;
                    double sizes = 3.0;
                    for (int j = 0; i < rows && c < size && j < count; ++j) {
                        const double term = weights[j * AttentionLanes + i] * value(j, c);
                        expected += term;
                        sizes += std::fabs(term);
                    }
                    const float actual = results[i * ldo + c];
                    QVERIFY2(std::fabs(actual - expected) <= 1e-6 * sizes,
                             qPrintable(where("result", c, i, actual, expected)));
                }
            }
            if (!lastResults.empty()) {
                QVERIFY2(results == lastResults, name);
            }
            // All the lanes' rows, not added onto the results: the first rows as before, less
            // the 3 they started from.
            if (instructions != WhisperInstructions::plain) {
                std::vector<float> all(ldo * AttentionLanes, 3.0f);
                WhisperKernels::attentionValues(weights.data(), AttentionLanes, count,
                                                values.data(), 32, panelStride, size, all.data(),
                                                ldo, false, instructions);
                for (int i = 0; i < rows; ++i) {
                    for (int c = 0; c < size; ++c)
                        QVERIFY2(all[i * ldo + c] + 3.0f == results[i * ldo + c], name);
                }
                lastScores = scores;
                lastResults = results;
            }
        }
    }

    // x · Φ(x): erf's approximation (1.5e-7) and the f32 roundings, relative to |x|.
    void geluMatchesDouble() {
        std::vector<float> x;
        for (int i = -400; i <= 400; ++i)
            x.push_back(static_cast<float>(i) / 40.0f);
        for (const float extreme : {1e-30f, 1e-6f, 88.0f, 1e4f, 3e38f})
            for (const float sign : {-1.0f, 1.0f})
                x.push_back(sign * extreme);
        for (const auto& [instructions, name] : Versions) {
            if (!WhisperCpu::supports(instructions))
                continue;
            std::vector<float> y = x;
            WhisperKernels::gelu(y.data(), static_cast<int>(y.size()), instructions);
            for (size_t i = 0; i < x.size(); ++i) {
                const double v = x[i];
                const double expected = 0.5 * v * (1.0 + std::erf(v / std::sqrt(2.0)));
                QVERIFY2(std::fabs(y[i] - expected) <= std::fabs(v) * 4e-7,
                         qPrintable(QStringLiteral("%1: gelu(%2) = %3, expected %4")
                                        .arg(QLatin1String(name))
                                        .arg(v, 0, 'g', 9)
                                        .arg(static_cast<double>(y[i]), 0, 'g', 9)
                                        .arg(expected, 0, 'g', 9)));
            }
        }
    }

    // Dot products of f16 rows with f32 x against double sums, and two rows side by side
    // against each alone, to the bit: lengths around the vectors' widths (16 and 32 values a
    // step, with what is left after them) and a decoder row; random halves, the largest of either
    // sign and the smallest subnormal.
    void halfDotsMatchDouble_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("kind");
        for (const int count : {1, 7, 15, 16, 17, 31, 32, 33, 47, 48, 393})
            for (const auto& [kind, name] :
                 {std::pair{0, "random"}, std::pair{1, "largest"}, std::pair{2, "smallest"}})
                QTest::addRow("%d values, %s", count, name) << count << kind;
    }
    void halfDotsMatchDouble() {
        QFETCH(int, count);
        QFETCH(int, kind);
        std::mt19937 random(static_cast<unsigned>(count * 10 + kind));
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        const auto size = static_cast<size_t>(count);
        std::vector<uint16_t> rows(2 * size);
        for (size_t i = 0; i < rows.size(); ++i) {
            if (kind == 1)
                rows[i] = i % 3 == 0 ? 0xfbff : 0x7bff; // ∓65504
            else if (kind == 2)
                rows[i] = i % 3 == 0 ? 0x8001 : 0x0001; // ∓2⁻²⁴
            else
                rows[i] = Ggml::floatToHalf(4.0f * unit(random));
        }
        std::vector<float> x(size);
        for (float& value : x)
            value = unit(random);
        for (const auto& [instructions, name] : Versions) {
            if (!WhisperCpu::supports(instructions))
                continue;
            float pair[2] = {-7.0f, -7.0f};
            WhisperKernels::dotHalves(rows.data(), rows.data() + size, x.data(), count, pair,
                                      instructions);
            for (int row = 0; row < 2; ++row) {
                const uint16_t* halves = rows.data() + row * size;
                double expected = 0.0;
                double magnitude = 0.0;
                for (size_t i = 0; i < size; ++i) {
                    const double term = static_cast<double>(Ggml::halfToFloat(halves[i])) * x[i];
                    expected += term;
                    magnitude += std::fabs(term);
                }
                const float alone = WhisperKernels::dotHalf(halves, x.data(), count, instructions);
                QVERIFY2(std::fabs(alone - expected) <= 2e-6 * magnitude,
                         qPrintable(QStringLiteral("%1, row %2: %3 for %4")
                                        .arg(QLatin1String(name))
                                        .arg(row)
                                        .arg(static_cast<double>(alone), 0, 'g', 9)
                                        .arg(expected, 0, 'g', 9)));
                QVERIFY2(pair[row] == alone,
                         qPrintable(QStringLiteral("%1, row %2: %3 beside the other, %4 alone")
                                        .arg(QLatin1String(name))
                                        .arg(row)
                                        .arg(static_cast<double>(pair[row]), 0, 'g', 9)
                                        .arg(static_cast<double>(alone), 0, 'g', 9)));
            }
        }
    }

    // A query's scores over its heads' keys and the values they weight: rows a stride apart,
    // wider than their parts side by side, against double sums. Parts below, at and past one
    // vector; one head and several; one row and many.
    void rowProductsMatchDouble_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("groups");
        QTest::addColumn<int>("count");
        for (const int size : {1, 7, 8, 64, 72})
            for (const int groups : {1, 3})
                for (const int count : {1, 40})
                    QTest::addRow("%d values, %d parts, %d rows", size, groups, count)
                        << size << groups << count;
    }
    void rowProductsMatchDouble() {
        QFETCH(int, size);
        QFETCH(int, groups);
        QFETCH(int, count);
        std::mt19937 random(static_cast<unsigned>(size * 100 + groups * 10 + count));
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        const int width = size * groups;
        const size_t ld = static_cast<size_t>(width) * 2 + 5;
        const auto values = [&](size_t n, float low) {
            std::vector<float> v(n);
            for (float& value : v)
                value = low + (1.0f - low) * 0.5f * (unit(random) + 1.0f);
            return v;
        };
        const std::vector<float> rows = values(ld * static_cast<size_t>(count), -1.0f);
        const std::vector<float> x = values(static_cast<size_t>(width), -1.0f);
        // Weights a row of `count` apart, one more than the rows they weight.
        const size_t weightStride = static_cast<size_t>(count) + 1;
        const std::vector<float> weights = values(weightStride * groups, 0.0f);
        const float scale = 0.125f;
        const auto at = [&](int j, int g, int c) {
            return static_cast<double>(
                rows[static_cast<size_t>(j) * ld + static_cast<size_t>(g) * size + c]);
        };
        for (const auto& [instructions, name] : Versions) {
            if (!WhisperCpu::supports(instructions))
                continue;
            // Scores a row of `count` + 1 apart: the one after each row's must stay as it was.
            std::vector<float> dots(weightStride * groups, -7.0f);
            WhisperKernels::scaledDots(x.data(), rows.data(), ld, count, size, groups, scale,
                                       dots.data(), weightStride, instructions);
            std::vector<float> sum(static_cast<size_t>(width) + 1, -7.0f);
            WhisperKernels::weightedSum(rows.data(), ld, weights.data(), weightStride, count, size,
                                        groups, sum.data(), instructions);
            QCOMPARE(sum.back(), -7.0f);
            for (int g = 0; g < groups; ++g) {
                QCOMPARE(dots[g * weightStride + count], -7.0f);
                for (int j = 0; j < count; ++j) {
                    double expected = 0.0;
                    double magnitude = 0.0;
                    for (int c = 0; c < size; ++c) {
                        const double term = at(j, g, c) * x[static_cast<size_t>(g) * size + c];
                        expected += term;
                        magnitude += std::fabs(term);
                    }
                    const float actual = dots[g * weightStride + j];
                    QVERIFY2(std::fabs(actual - scale * expected) <= 1e-6 * scale * magnitude,
                             qPrintable(QStringLiteral("%1: part %2, row %3: %4 for %5")
                                            .arg(QLatin1String(name))
                                            .arg(g)
                                            .arg(j)
                                            .arg(actual)
                                            .arg(scale * expected)));
                }
                for (int c = 0; c < size; ++c) {
                    double expected = 0.0;
                    double magnitude = 0.0;
                    for (int j = 0; j < count; ++j) {
                        const double term = weights[g * weightStride + j] * at(j, g, c);
                        expected += term;
                        magnitude += std::fabs(term);
                    }
                    const float actual = sum[static_cast<size_t>(g) * size + c];
                    QVERIFY2(std::fabs(actual - expected) <= 1e-6 * magnitude,
                             qPrintable(QStringLiteral("%1: part %2, value %3: %4 for %5")
                                            .arg(QLatin1String(name))
                                            .arg(g)
                                            .arg(c)
                                            .arg(actual)
                                            .arg(expected)));
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestWhisperKernels)
#include "tst_WhisperKernels.moc"
