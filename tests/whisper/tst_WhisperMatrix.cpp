/*
 * Builds small matrices from seeded random bytes and checks the ways of multiplying them against
 * each other and against sums in double. Each test case takes its types and sizes from a data
 * table, makes its inputs, and runs the same product by two routes. Routes that must agree to the
 * bit are compared as whole vectors, while those that may round differently get a tolerance scaled
 * to the terms or the value. Where the output rows are wider than the matrix, the spare values are
 * filled with 7 beforehand, so a stray write shows.
 */
#include "whisper/GgmlTensor.h"
#include "whisper/WhisperMatrix.h"
#include "whisper/WhisperThreadPool.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// The bytes of `rows` rows of `cols` values of `type`: random values, and for the block types
// random scales (and q5_1 offsets) between -0.1 and 0.1.
std::vector<std::byte> matrixBytes(GgmlType type, int rows, int cols, std::mt19937& random) {
    std::uniform_real_distribution<float> value(-0.1f, 0.1f);
    std::uniform_int_distribution<int> byte(0, 255);
    // The result is dereferenced unchecked, so type and cols must be a pair that has a row size.
    // The callers keep cols a multiple of 32: 96, 288 or 512.
    const auto rowBytes = static_cast<size_t>(*Ggml::rowBytes(type, cols));
    std::vector<std::byte> bytes(rowBytes * rows);
    const auto putHalf = [&](size_t at) {
        const uint16_t half = Ggml::floatToHalf(value(random));
        std::memcpy(bytes.data() + at, &half, sizeof half);
    };
    // F16 has no blocks, so every two bytes are one value. They are drawn as numbers and
    // converted, because random bits could form an infinity or a NaN.
    if (type == GgmlType::F16) {
        for (size_t at = 0; at < bytes.size(); at += 2)
            putHalf(at);
        return bytes;
    }
    // Any bit pattern will do for the packed integers, so the whole buffer is filled first. The
    // loop below then overwrites the places where a half float belongs, and must therefore come
    // second.
    for (std::byte& b : bytes)
        b = static_cast<std::byte>(byte(random));
    const auto blockBytes = static_cast<size_t>(Ggml::blockBytes(type));
    // Each block begins with its scale as a half float. In q5_1 the offset follows in bytes 2 and
    // 3, ahead of the packed values.
    for (size_t block = 0; block < bytes.size(); block += blockBytes) {
        putHalf(block);
        if (type == GgmlType::Q5_1)
            putHalf(block + 2);
    }
    return bytes;
}

} // namespace

// Several products on one x in one round of the pool (multiplyAll) against each matrix's own
// multiply(), which must agree exactly, and against the rows' values multiplied in double.
class TestWhisperMatrix : public QObject {
    Q_OBJECT
private slots:
    void multiplyAllMatchesEachProduct_data() {
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("bias");
        // The types travel through the table as ints, which QList<int> columns can hold without
        // registering the enum with Qt, and are cast back in the test.
        const auto f32 = static_cast<int>(GgmlType::F32);
        const auto f16 = static_cast<int>(GgmlType::F16);
        const auto q5_0 = static_cast<int>(GgmlType::Q5_0);
        const auto q5_1 = static_cast<int>(GgmlType::Q5_1);
        const auto q8_0 = static_cast<int>(GgmlType::Q8_0);
        QTest::newRow("query, key, value in q5_0, one row")
            << QList<int>{q5_0, q5_0, q5_0} << QList<int>{48, 48, 48} << 1 << true;
        QTest::newRow("every block type, a few rows")
            << QList<int>{q5_0, q5_1, q8_0} << QList<int>{17, 40, 5} << 3 << true;
        QTest::newRow("blocks beside f16 and f32, no bias")
            << QList<int>{f16, q5_0, f32} << QList<int>{33, 7, 20} << 7 << false;
        QTest::newRow("one matrix of one row") << QList<int>{q8_0} << QList<int>{1} << 1 << true;
        QTest::newRow("f16 alone") << QList<int>{f16, f16} << QList<int>{64, 3} << 2 << true;
        QTest::newRow("many rows of x: one product each")
            << QList<int>{q5_0, f16} << QList<int>{40, 24} << 12 << true;
    }
    void multiplyAllMatchesEachProduct() {
        QFETCH(QList<int>, types);
        QFETCH(QList<int>, rows);
        QFETCH(int, n);
        QFETCH(bool, bias);
        constexpr int Cols = 96;
        // The seed depends only on the row's own numbers, so a failure repeats on every run: one
        // row of x with three matrices gives 131 + 3 = 134.
        std::mt19937 random(static_cast<unsigned>(n * 131 + types.size()));
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        std::vector<float> x(static_cast<size_t>(n) * Cols);
        for (float& v : x)
            v = value(random);

        std::vector<std::vector<std::byte>> bytes;
        std::vector<WhisperMatrix> matrices;
        std::vector<std::vector<float>> biases;
        for (qsizetype m = 0; m < types.size(); ++m) {
            const auto type = static_cast<GgmlType>(types[m]);
            // An F32 matrix also starts as F16 bytes, since matrixBytes makes only half floats and
            // blocks. The next loop widens them to floats.
            bytes.push_back(
                matrixBytes(type == GgmlType::F32 ? GgmlType::F16 : type, rows[m], Cols, random));
            // The bias is drawn even for a row that does not use it, so switching the flag leaves
            // the other random numbers as they were.
            std::vector<float> b(static_cast<size_t>(rows[m]));
            for (float& v : b)
                v = value(random);
            biases.push_back(std::move(b));
        }
        for (qsizetype m = 0; m < types.size(); ++m) {
            const auto type = static_cast<GgmlType>(types[m]);
            if (type != GgmlType::F32) {
                matrices.emplace_back(type, bytes[m].data(), rows[m], Cols);
                continue;
            }
            std::vector<float> values(static_cast<size_t>(rows[m]) * Cols);
            Ggml::dequantize(GgmlType::F16, bytes[m].data(), values.data(),
                             static_cast<int64_t>(values.size()));
            // This constructor is handed the float vector itself, whereas the one above gets a
            // pointer into bytes, which is declared before matrices and so is destroyed after
            // them.
            matrices.emplace_back(std::move(values), rows[m], Cols);
        }

        // Each output's rows are two values wider than its matrix; those stay as they were.
        WhisperThreadPool pool(3);
        std::vector<std::vector<float>> together;
        for (const WhisperMatrix& matrix : matrices)
            together.emplace_back(static_cast<size_t>(n) * (matrix.rows() + 2), 7.0f);
        // The output holds a raw pointer into together, so that vector must have all its elements
        // before this is called and must not be resized until the product is done.
        const auto output = [&](size_t m) {
            return WhisperMatrix::Output{matrices[m], together[m].data(),
                                         bias ? biases[m].data() : nullptr, matrices[m].rows() + 2};
        };
        // The outputs are passed as a braced list, whose length is fixed when compiling, so each
        // count needs its own call. The default case takes exactly three; a table row with four
        // types would need another case.
        switch (matrices.size()) {
        case 1:
            WhisperMatrix::multiplyAll({output(0)}, x.data(), n, pool);
            break;
        case 2:
            WhisperMatrix::multiplyAll({output(0), output(1)}, x.data(), n, pool);
            break;
        default:
            WhisperMatrix::multiplyAll({output(0), output(1), output(2)}, x.data(), n, pool);
            break;
        }

        for (size_t m = 0; m < matrices.size(); ++m) {
            const WhisperMatrix& matrix = matrices[m];
            const int ldy = matrix.rows() + 2;
            std::vector<float> alone(static_cast<size_t>(n) * ldy, 7.0f);
            matrix.multiply(x.data(), n, alone.data(), pool, bias ? biases[m].data() : nullptr,
                            ldy);
            // Comparing whole vectors uses ==, so every value must be equal, the spare ones
            // included. QCOMPARE on two single floats would allow a small difference.
            QCOMPARE(together[m], alone);
            std::vector<float> row(static_cast<size_t>(Cols));
            for (int r = 0; r < matrix.rows(); ++r) {
                matrix.row(r, row.data());
                for (int i = 0; i < n; ++i) {
                    double expected = bias ? biases[m][r] : 0.0;
                    // The tolerance grows with the sum of the absolute terms, not with the result,
                    // because terms may cancel. With terms 3 and -3 the result is 0 but the
                    // magnitude is 6, which allows an error of about 6e-4.
                    double magnitude = std::fabs(expected);
                    for (int c = 0; c < Cols; ++c) {
                        // Widening before multiplying makes each term exact: two 24-bit
                        // significands need at most 48 bits, and a double has 53.
                        const double term = static_cast<double>(row[c]) * x[i * Cols + c];
                        expected += term;
                        magnitude += std::fabs(term);
                    }
                    // Rows of the output start ldy apart, not matrix.rows() apart. With 17 rows
                    // ldy is 19, so output 4 for x row 2 lies at 2 * 19 + 4 = 42.
                    const float actual = together[m][static_cast<size_t>(i) * ldy + r];
                    QVERIFY2(
                        std::fabs(actual - expected) <= 1e-4 * magnitude + 1e-6,
                        qPrintable(QStringLiteral("matrix %1, x row %2, output %3: %4, expected %5")
                                       .arg(m)
                                       .arg(i)
                                       .arg(r)
                                       .arg(static_cast<double>(actual))
                                       .arg(expected)));
                }
                // The comparison with alone shows only that both routes left the same values here;
                // if both wrote past their rows in the same way it would pass. These checks pin
                // the spare values to 7.
                for (int i = 0; i < n; ++i) {
                    QCOMPARE(together[m][static_cast<size_t>(i) * ldy + matrix.rows()], 7.0f);
                    QCOMPARE(together[m][static_cast<size_t>(i) * ldy + matrix.rows() + 1], 7.0f);
                }
            }
        }
    }

    // An output that asks for GELU holds the GELU (against double, within the kernel's bound) of
    // what multiply() gives, on every row of every piece, and past its rows nothing; the output
    // beside it in the round has none.
    void geluInThePieces_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("n");
        const auto q5_0 = static_cast<int>(GgmlType::Q5_0);
        QTest::newRow("one row of x over many pieces") << q5_0 << 200 << 1;
        QTest::newRow("a few rows of x") << q5_0 << 70 << 3;
        QTest::newRow("f16 rows") << static_cast<int>(GgmlType::F16) << 70 << 2;
        QTest::newRow("many rows of x: after the product") << q5_0 << 70 << 12;
    }
    void geluInThePieces() {
        QFETCH(int, type);
        QFETCH(int, rows);
        QFETCH(int, n);
        constexpr int Cols = 96;
        std::mt19937 random(static_cast<unsigned>(rows * 7 + n));
        std::uniform_real_distribution<float> value(-3.0f, 3.0f);
        std::vector<float> x(static_cast<size_t>(n) * Cols);
        for (float& v : x)
            v = value(random);
        const std::vector<std::byte> bytes =
            matrixBytes(static_cast<GgmlType>(type), rows, Cols, random);
        const WhisperMatrix matrix(static_cast<GgmlType>(type), bytes.data(), rows, Cols);
        std::vector<float> bias(static_cast<size_t>(rows));
        for (float& v : bias)
            v = value(random);

        WhisperThreadPool pool(3);
        const int ldy = rows + 2;
        std::vector<float> activated(static_cast<size_t>(n) * ldy, 7.0f);
        std::vector<float> plain(static_cast<size_t>(n) * ldy, 7.0f);
        // Both outputs use the same matrix and bias, so they can differ only through the last
        // field, which asks for GELU and is left at its default in the second.
        WhisperMatrix::multiplyAll({{matrix, activated.data(), bias.data(), ldy, true},
                                    {matrix, plain.data(), bias.data(), ldy}},
                                   x.data(), n, pool);
        std::vector<float> expected(static_cast<size_t>(n) * ldy, 7.0f);
        matrix.multiply(x.data(), n, expected.data(), pool, bias.data(), ldy);
        // This shows that the activation did not leak into the neighbouring output, and that
        // expected holds the values the activated output started from.
        QCOMPARE(plain, expected);
        for (int i = 0; i < n; ++i) {
            // The loop runs on past the rows into the two spare values, where the expected result
            // is the untouched 7 itself.
            for (int r = 0; r < ldy; ++r) {
                const size_t at = static_cast<size_t>(i) * ldy + r;
                const double v = expected[at];
                // GELU is v times the normal distribution function at v, written here with erf.
                // For v = 1 that is 0.5 * (1 + 0.6827), about 0.8413.
                const double gelu = r < rows ? 0.5 * v * (1.0 + std::erf(v / std::sqrt(2.0))) : v;
                // The bound is relative to the input v, not to the GELU, which is tiny for
                // negative v. At v = -3 the result is about -0.004 and the allowed error 1.2e-6;
                // at v = 0 the result must be exactly 0.
                QVERIFY2(std::fabs(activated[at] - gelu) <= std::fabs(v) * 4e-7,
                         qPrintable(QStringLiteral("x row %1, output %2: %3, expected %4")
                                        .arg(i)
                                        .arg(r)
                                        .arg(static_cast<double>(activated[at]))
                                        .arg(gelu)));
            }
        }
    }

    // A matrix laid out anew for one-row products against the same matrix read from the file:
    // rows and packed parts exactly, products with few and with many rows of x.
    void arrangedMatchesTheFile_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("n");
        const auto q5_0 = static_cast<int>(GgmlType::Q5_0);
        // A block spans 32 columns and a run 8 blocks, or 256 columns. So 96 columns are 3 blocks,
        // 288 are one run and a block, and 512 are two runs.
        QTest::newRow("three blocks: no whole run") << q5_0 << 96 << 1;
        QTest::newRow("one run and a block after it") << q5_0 << 288 << 3;
        QTest::newRow("two runs, five rows of x") << q5_0 << 512 << 5;
        QTest::newRow("two runs, many rows of x") << q5_0 << 512 << 9;
        QTest::newRow("q8_0 stays as it is") << static_cast<int>(GgmlType::Q8_0) << 288 << 2;
    }
    void arrangedMatchesTheFile() {
        QFETCH(int, type);
        QFETCH(int, cols);
        QFETCH(int, n);
        constexpr int Rows = 37;
        const auto ggmlType = static_cast<GgmlType>(type);
        std::mt19937 random(static_cast<unsigned>(cols * 7 + n));
        const std::vector<std::byte> bytes = matrixBytes(ggmlType, Rows, cols, random);
        const WhisperMatrix file(ggmlType, bytes.data(), Rows, cols);
        // The copy is rearranged while file keeps reading the original bytes, which gives the
        // reference for everything below.
        WhisperMatrix arranged = file;
        std::vector<std::byte> memory(arranged.arrangedBytes());
        // Before arranging, arrangedBytes() tells how much memory the caller must provide: as much
        // as the file's bytes for q5_0, and nothing for a type that keeps its layout. Afterwards
        // it must be zero, as nothing is left to arrange.
        QCOMPARE(memory.size(), ggmlType == GgmlType::Q5_0 ? bytes.size() : size_t{0});
        arranged.arrange(memory.data());
        QCOMPARE(arranged.arrangedBytes(), size_t{0});

        std::vector<float> fileRow(static_cast<size_t>(cols));
        std::vector<float> arrangedRow(static_cast<size_t>(cols));
        for (int r = 0; r < Rows; ++r) {
            file.row(r, fileRow.data());
            arranged.row(r, arrangedRow.data());
            QCOMPARE(arrangedRow, fileRow);
        }

        WhisperThreadPool pool(2);
        // All columns, and the columns of a part that starts inside a run of blocks.
        const WhisperMatrix::Part parts[] = {file.whole(), {3, 20, 32, cols - 64}};
        // The second part leaves out one block at each end, so 96 columns shrink to 32 and 288 to
        // 224.
        for (const WhisperMatrix::Part& part : parts) {
            WhisperGemm::Floats fromFile;
            WhisperGemm::Floats fromArranged;
            const float* expected = file.packed(part, fromFile, pool);
            const float* actual = arranged.packed(part, fromArranged, pool);
            const size_t size = WhisperGemm::packedSize(part.rows, part.columns);
            // Both packings are read through the returned pointers, over the size worked out from
            // the part, and must match value for value.
            QVERIFY(std::equal(actual, actual + size, expected));
        }

        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        std::vector<float> x(static_cast<size_t>(n) * cols);
        for (float& v : x)
            v = value(random);
        std::vector<float> expected(static_cast<size_t>(n) * Rows);
        std::vector<float> actual(expected.size());
        file.multiply(x.data(), n, expected.data(), pool);
        arranged.multiply(x.data(), n, actual.data(), pool);
        // The same bits on any number of threads, however the rows fall into pieces.
        for (const int threads : {1, 3}) {
            // The result being compared came from a pool of 2, so 1 and 3 give both fewer and more
            // threads.
            WhisperThreadPool other(threads);
            std::vector<float> again(actual.size());
            arranged.multiply(x.data(), n, again.data(), other);
            QVERIFY(again == actual);
        }
        // These outputs have no spare values, so index i splits evenly into a matrix row and a row
        // of x: i = 40 with 37 rows is matrix row 3 and x row 1.
        for (size_t i = 0; i < actual.size(); ++i) {
            const int r = static_cast<int>(i % Rows);
            file.row(r, fileRow.data());
            double magnitude = 0.0;
            // The index works from left to right: i / Rows is cut to a whole row of x before it is
            // multiplied by cols, so i = 40 with 96 columns starts at x[96].
            for (int c = 0; c < cols; ++c)
                magnitude += std::fabs(static_cast<double>(fileRow[c]) * x[i / Rows * cols + c]);
            // The two layouts may round differently, so this comparison has a tolerance, unlike
            // the one between thread counts.
            QVERIFY2(std::fabs(static_cast<double>(actual[i]) - expected[i]) <= 1e-6 * magnitude,
                     qPrintable(QStringLiteral("output %1: %2, from the file %3")
                                    .arg(i)
                                    .arg(static_cast<double>(actual[i]))
                                    .arg(static_cast<double>(expected[i]))));
        }
    }
};

// Supplies a main() that needs no display. The .moc file is included after it because a Q_OBJECT
// class defined in a .cpp file needs its generated code in the same translation unit.
QTEST_GUILESS_MAIN(TestWhisperMatrix)
#include "tst_WhisperMatrix.moc"
