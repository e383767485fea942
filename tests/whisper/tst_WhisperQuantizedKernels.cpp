#include "whisper/GgmlTensor.h"
#include "whisper/WhisperQuantizedKernels.h"

#include <QTest>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Instructions = WhisperQuantizedKernels::Instructions;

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

} // namespace

// The quantised products against dequantising the same blocks and multiplying in double, for
// every version the processor runs; the fast dequantisation against the plain one.
class TestWhisperQuantizedKernels : public QObject {
    Q_OBJECT
private slots:
    void matchesDequantisedDot_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("rows");
        const std::pair<GgmlType, const char*> types[] = {
            {GgmlType::Q5_0, "q5_0"}, {GgmlType::Q5_1, "q5_1"}, {GgmlType::Q8_0, "q8_0"}};
        const std::pair<Blocks, const char*> kinds[] = {{Blocks::Random, "random"},
                                                        {Blocks::ZeroScales, "zero scales"},
                                                        {Blocks::SomeZeroScales, "some zero"},
                                                        {Blocks::Largest, "largest values"},
                                                        {Blocks::Smallest, "smallest values"},
                                                        {Blocks::HugeScales, "largest scales"}};
        // One block, an odd number of blocks, and a decoder row (1280 values).
        const int lengths[] = {1, 7, 40};
        int rows = 0;
        for (const auto& [type, typeName] : types) {
            for (const auto& [kind, kindName] : kinds) {
                for (const int blocks : lengths) {
                    // 1 to 7 rows of x: one group of rows and a group with a remainder.
                    rows = rows % 7 + 1;
                    QTest::addRow("%s, %s, %d blocks, %d rows", typeName, kindName, blocks, rows)
                        << static_cast<int>(type) << blocks << static_cast<int>(kind) << rows;
                }
            }
        }
    }
    void matchesDequantisedDot() {
        QFETCH(int, type);
        QFETCH(int, blocks);
        QFETCH(int, kind);
        QFETCH(int, rows);
        const auto ggmlType = static_cast<GgmlType>(type);
        std::mt19937 random(static_cast<unsigned>(type * 1000 + blocks * 10 + kind));
        const auto weights = quantizedRow(ggmlType, blocks, static_cast<Blocks>(kind), random);
        const int count = 32 * blocks;
        std::vector<float> dequantized(static_cast<size_t>(count));
        Ggml::dequantize(ggmlType, weights.data(), dequantized.data(), count);

        // Rows of x with a stride wider than the row, and results every third value.
        const size_t ldx = static_cast<size_t>(count) + 5;
        std::vector<float> x(ldx * static_cast<size_t>(rows));
        std::uniform_real_distribution<float> input(-1.0f, 1.0f);
        for (float& value : x)
            value = input(random);
        std::vector<float> expanded(static_cast<size_t>(count));
        WhisperQuantizedKernels::dequantize(ggmlType, weights.data(), count, expanded.data());
        QVERIFY(expanded == dequantized);

        constexpr size_t OutStride = 3;
        for (const Instructions instructions :
             {Instructions::Plain, Instructions::Avx2, Instructions::Avx512}) {
            if (!WhisperCpu::supports(instructions))
                continue;
            std::vector<float> out(OutStride * static_cast<size_t>(rows), -1.0f);
            WhisperQuantizedKernels::products(instructions, ggmlType, weights.data(), count,
                                              x.data(), ldx, rows, out.data(), OutStride);
            for (int r = 0; r < rows; ++r) {
                double expected = 0.0;
                double magnitude = 0.0;
                for (int c = 0; c < count; ++c) {
                    const double term =
                        static_cast<double>(dequantized[c]) * x[static_cast<size_t>(r) * ldx + c];
                    expected += term;
                    magnitude += std::fabs(term);
                }
                const double actual = out[static_cast<size_t>(r) * OutStride];
                QVERIFY2(std::fabs(actual - expected) <= 2e-6 * magnitude,
                         qPrintable(QStringLiteral("version %1, row %2: %3 for %4")
                                        .arg(static_cast<int>(instructions))
                                        .arg(r)
                                        .arg(actual)
                                        .arg(expected)));
                if (r + 1 < rows)
                    QCOMPARE(out[static_cast<size_t>(r) * OutStride + 1], -1.0f);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestWhisperQuantizedKernels)
#include "tst_WhisperQuantizedKernels.moc"
