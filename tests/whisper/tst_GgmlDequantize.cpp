/*
 * Feeds small hand-built byte blocks to Ggml::dequantize and compares the floats that come out
 * with values worked out by hand. The helpers bytes() and q5Body() build the input and
 * dequantized() runs it, with both q5 tests sharing one body behind different headers. The
 * opposite direction, floatToHalf, is checked against a table and against the bulk conversion in
 * WhisperKernels. The last test covers how many bytes a row of each type takes.
 */
#include "whisper/GgmlTensor.h"
#include "whisper/WhisperKernels.h"

#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Takes ints because std::byte has no implicit conversion from them; just the low eight bits of
// each are kept.
std::vector<std::byte> bytes(std::initializer_list<int> values) {
    std::vector<std::byte> result;
    for (const int value : values)
        result.push_back(static_cast<std::byte>(value & 0xff));
    return result;
}

// The q5 fifth bits of elements 0, 16 and 31 set; element 0 has low bits 0xA, element 16 low bits
// 0x3, element 31 low bits 0xF.
std::vector<std::byte> q5Body() {
    // Four bytes of fifth bits, lowest element first: 0x01 in byte 0 is element 0, 0x01 in byte 2
    // is element 16 and 0x80 in byte 3 is element 31.
    auto body = bytes({0x01, 0x00, 0x01, 0x80});
    auto qs = std::vector<std::byte>(16, std::byte{0});
    // Each byte holds two elements sixteen apart, the earlier in the low half: 0x3A gives 0xA to
    // element 0 and 0x3 to element 16. Likewise 0xF0 in the last byte gives 0 to element 15 and
    // 0xF to element 31.
    qs[0] = std::byte{0x3A};
    qs[15] = std::byte{0xF0};
    body.insert(body.end(), qs.begin(), qs.end());
    return body;
}

std::vector<float> dequantized(GgmlType type, const std::vector<std::byte>& block, int count) {
    // Sized before the call, since dequantize writes through a bare pointer; the block must hold
    // data for all count elements.
    std::vector<float> values(static_cast<size_t>(count));
    Ggml::dequantize(type, block.data(), values.data(), count);
    return values;
}

} // namespace

// Dequantisation against blocks worked out by hand from the ggml block layouts.
class TestGgmlDequantize : public QObject {
    Q_OBJECT
private slots:
    void halfPrecision() {
        // Each pair is one half with its low byte first, so 0x00, 0x3C reads as 0x3C00, which is
        // 1.
        const auto values = dequantized(GgmlType::F16,
                                        bytes({0x00, 0x3C, 0x00, 0xC0, 0x01, 0x00, 0x00, 0x7C, 0x55,
                                               0x35, 0x00, 0x80, 0xFF, 0x7B, 0xFF, 0x03}),
                                        8);
        QCOMPARE(values[0], 1.0f);
        QCOMPARE(values[1], -2.0f);
        QCOMPARE(values[2], std::ldexp(1.0f, -24)); // smallest subnormal
        QVERIFY(std::isinf(values[3]) && values[3] > 0);
        QCOMPARE(values[4], 0.333251953125f);
        // Negative zero equals zero, so the sign bit needs its own check.
        QVERIFY(values[5] == 0.0f && std::signbit(values[5]));
        QCOMPARE(values[6], 65504.0f);                        // largest finite
        QCOMPARE(values[7], 1023.0f * std::ldexp(1.0f, -24)); // largest subnormal
    }

    // Rounding to f16 is to the nearest value, ties to even, with subnormals and overflow to
    // infinity.
    void roundingToHalf_data() {
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("half");
        QTest::newRow("one") << 1.0f << 0x3C00;
        // Halves just above 1 are 2^-10 apart, so 1 + 2^-11 lies midway between 0x3C00 and 0x3C01
        // and goes to the even one. In the next row the value lies midway between 0x3C01 and
        // 0x3C02 and goes up for the same reason.
        QTest::newRow("tie rounds to even, down") << 1.0f + std::ldexp(1.0f, -11) << 0x3C00;
        QTest::newRow("tie rounds to even, up") << 1.0f + 3 * std::ldexp(1.0f, -11) << 0x3C02;
        QTest::newRow("negative") << -2.0f << 0xC000;
        QTest::newRow("smallest subnormal") << std::ldexp(1.0f, -24) << 0x0001;
        QTest::newRow("below half the smallest subnormal") << std::ldexp(1.0f, -26) << 0x0000;
        QTest::newRow("largest finite") << 65504.0f << 0x7BFF;
        // 65520 is midway between 65504 and 65536, the next step, which a half can't hold; the tie
        // goes to infinity.
        QTest::newRow("rounds to infinity") << 65520.0f << 0x7C00;
        QTest::newRow("infinity") << -std::numeric_limits<float>::infinity() << 0xFC00;
    }
    void roundingToHalf() {
        QFETCH(float, value);
        QFETCH(int, half);
        QCOMPARE(int{Ggml::floatToHalf(value)}, half);
    }

    // The plain conversion agrees with the processor's over the whole f16 range.
    void roundingToHalfMatchesProcessor() {
        std::vector<float> values;
        // Steps by a ratio so that every power of two gets equally many samples, about 290,000
        // steps in all. The range starts where values round to zero and ends past 65520, where
        // they become infinite.
        for (float v = std::ldexp(1.0f, -26); v < 70000.0f; v *= 1.0001f) {
            values.push_back(v);
            // The extra factor gives the negatives magnitudes of their own instead of mirroring
            // the positives.
            values.push_back(-v * 1.00003f);
        }
        std::vector<uint16_t> converted(values.size());
        WhisperKernels::convertToHalves(values.data(), converted.data(),
                                        static_cast<int>(values.size()));
        for (size_t i = 0; i < values.size(); ++i)
            QCOMPARE(Ggml::floatToHalf(values[i]), converted[i]);
    }

    void q8_0() {
        auto block = bytes({0x00, 0x38}); // scale 0.5
        // Codes run from -40 to 53 in steps of 3, except element 1, which takes the lowest signed
        // byte. Times 0.5, element 0 gives -20, element 1 gives -64 and element 31 gives 26.5.
        for (int j = 0; j < 32; ++j)
            block.push_back(
                static_cast<std::byte>(static_cast<int8_t>(j == 1 ? -128 : 3 * j - 40)));
        const auto values = dequantized(GgmlType::Q8_0, block, 32);
        QCOMPARE(values[0], -20.0f);
        QCOMPARE(values[1], -64.0f);
        QCOMPARE(values[31], 26.5f);
    }

    void q5_0() {
        auto block = bytes({0x00, 0x40}); // scale 2
        const auto body = q5Body();
        block.insert(block.end(), body.begin(), body.end());
        const auto values = dequantized(GgmlType::Q5_0, block, 32);
        QCOMPARE(values[0], 20.0f);   // (0x1A − 16) · 2
        QCOMPARE(values[16], 6.0f);   // (0x13 − 16) · 2
        QCOMPARE(values[15], -32.0f); // (0 − 16) · 2
        QCOMPARE(values[31], 30.0f);  // (0x1F − 16) · 2
        // An element with no bits set decodes to the lowest value, not to zero.
        QCOMPARE(values[5], -32.0f);
    }

    void q5_1() {
        auto block = bytes({0x00, 0x38, 0x00, 0xBC}); // scale 0.5, minimum −1
        const auto body = q5Body();
        block.insert(block.end(), body.begin(), body.end());
        const auto values = dequantized(GgmlType::Q5_1, block, 32);
        // Here the code is scaled and the minimum added, with no 16 taken off first: 26 · 0.5 − 1
        // = 12, and a zero code gives the minimum itself.
        QCOMPARE(values[0], 12.0f);
        QCOMPARE(values[16], 8.5f);
        QCOMPARE(values[15], -1.0f);
        QCOMPARE(values[31], 14.5f);
    }

    void multipleBlocks() {
        std::vector<std::byte> blocks;
        // Both blocks carry the codes 0 to 31, so only the scale tells them apart: element 63 is
        // 31 · 2 = 62 if the second block's own header is used.
        for (const int scale : {0x3C00, 0x4000}) { // 1, then 2
            blocks.push_back(static_cast<std::byte>(scale & 0xff));
            blocks.push_back(static_cast<std::byte>(scale >> 8));
            for (int j = 0; j < 32; ++j)
                blocks.push_back(static_cast<std::byte>(j));
        }
        const auto values = dequantized(GgmlType::Q8_0, blocks, 64);
        QCOMPARE(values[31], 31.0f);
        QCOMPARE(values[63], 62.0f);
    }

    void sizes_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("elements");
        QTest::addColumn<int>("bytes");
        QTest::newRow("f32") << 0 << 5 << 20;
        QTest::newRow("f16") << 1 << 5 << 10;
        // 64 elements are two blocks of 32, at 22 bytes each for q5_0, 24 for q5_1 and 34 for
        // q8_0. The 40 elements of the last row are not whole blocks and so have no size.
        QTest::newRow("q5_0") << 6 << 64 << 44;
        QTest::newRow("q5_1") << 7 << 64 << 48;
        QTest::newRow("q8_0") << 8 << 64 << 68;
        QTest::newRow("partial block") << 8 << 40 << -1;
    }
    void sizes() {
        QFETCH(int, type);
        QFETCH(int, elements);
        QFETCH(int, bytes);
        // The type can be dereferenced unchecked because each row of the table uses a supported
        // id. A missing size is turned into -1 to match the table.
        const auto size = Ggml::rowBytes(*Ggml::typeFromId(type), elements);
        QCOMPARE(size.value_or(-1), int64_t{bytes});
        QVERIFY(!Ggml::typeFromId(2)); // q4_0 is not supported
    }
};

QTEST_GUILESS_MAIN(TestGgmlDequantize)
#include "tst_GgmlDequantize.moc"
