#include "whisper/GgmlTensor.h"
#include "whisper/WhisperAudioAttention.h"
#include "whisper/WhisperThreadPool.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// What the keys, values and queries hold: random values in [-1, 1]; queries thirty times larger,
// so that each head's weights go almost all to one frame, which lies in one part of the frames
// while the other parts' exponentials underflow; keys and values at the largest f16 magnitude
// with small queries; values and keys near the smallest f16 (subnormal) values; all-zero keys, so
// that every frame weighs the same.
enum class Values { Random, PeakedScores, LargestHalves, SmallestHalves, ZeroKeys };

struct Case {
    std::vector<float> keys;
    std::vector<float> values;
    std::vector<float> queries;
};

Case makeCase(Values kind, int frames, int state, int nq, std::mt19937& random) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const auto fill = [&](size_t count, float scale) {
        std::vector<float> v(count);
        for (float& x : v)
            x = scale * unit(random);
        return v;
    };
    const auto size = static_cast<size_t>(frames) * state;
    const auto querySize = static_cast<size_t>(nq) * state;
    switch (kind) {
    case Values::Random:
        return {fill(size, 1.0f), fill(size, 1.0f), fill(querySize, 1.0f)};
    case Values::PeakedScores:
        return {fill(size, 1.0f), fill(size, 1.0f), fill(querySize, 30.0f)};
    case Values::LargestHalves:
        return {fill(size, 65504.0f), fill(size, 65504.0f), fill(querySize, 1e-3f)};
    case Values::SmallestHalves:
        return {fill(size, 1e-7f), fill(size, 1e-7f), fill(querySize, 1.0f)};
    case Values::ZeroKeys:
        return {std::vector<float>(size, 0.0f), fill(size, 1.0f), fill(querySize, 1.0f)};
    }
    return {};
}

double half(float value) {
    return Ggml::halfToFloat(Ggml::floatToHalf(value));
}

} // namespace

// The attention over the audio against softmax(q · Kᵀ / √d) · V in double over the same f16 keys
// and values, for every version the processor runs: frames around the panels and parts the work
// is cut into, head sizes past whole vectors, several queries, and the values of the edges.
class TestWhisperAudioAttention : public QObject {
    Q_OBJECT
private slots:
    void matchesDoubleAttention_data() {
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("heads");
        QTest::addColumn<int>("headSize");
        QTest::addColumn<int>("nq");
        QTest::addColumn<int>("kind");
        const auto add = [](const char* name, int frames, int heads, int headSize, int nq,
                            Values kind) {
            QTest::newRow(name) << frames << heads << headSize << nq << static_cast<int>(kind);
        };
        add("one frame", 1, 2, 64, 1, Values::Random);
        add("part of a panel", 7, 2, 64, 2, Values::Random);
        add("one panel", 8, 1, 64, 1, Values::Random);
        add("a panel and a frame", 9, 3, 64, 3, Values::Random);
        add("a part less a frame", 255, 2, 64, 1, Values::Random);
        add("one part", 256, 2, 64, 1, Values::Random);
        add("a part and a frame", 257, 2, 64, 4, Values::Random);
        add("a window, 20 heads", 1500, 20, 64, 1, Values::Random);
        add("a window, a prompt", 1500, 6, 64, 9, Values::Random);
        add("head of 12", 300, 4, 12, 2, Values::Random);
        add("head of 72", 300, 2, 72, 1, Values::Random);
        add("head of 3", 20, 5, 3, 2, Values::Random);
        add("peaked scores", 1500, 4, 64, 2, Values::PeakedScores);
        add("largest halves", 600, 2, 64, 2, Values::LargestHalves);
        add("smallest halves", 600, 2, 64, 2, Values::SmallestHalves);
        add("zero keys", 600, 2, 64, 1, Values::ZeroKeys);
    }
    void matchesDoubleAttention() {
        QFETCH(int, frames);
        QFETCH(int, heads);
        QFETCH(int, headSize);
        QFETCH(int, nq);
        QFETCH(int, kind);
        std::mt19937 random(static_cast<unsigned>(frames * 31 + headSize * 7 + nq + kind));
        const int state = heads * headSize;
        const Case c = makeCase(static_cast<Values>(kind), frames, state, nq, random);

        // The reference, with the tolerance each output gets: the f32 rounding of the scores
        // (a few units of 2⁻²⁴ of Σ |q · k| over the head), which moves each weight by as much
        // relative to itself, and of the sums over the frames.
        std::vector<double> expected(static_cast<size_t>(nq) * state);
        std::vector<double> tolerance(static_cast<size_t>(nq) * state);
        for (int i = 0; i < nq; ++i) {
            for (int h = 0; h < heads; ++h) {
                const float* q = c.queries.data() + static_cast<size_t>(i) * state + h * headSize;
                const double scale = 1.0 / std::sqrt(static_cast<double>(headSize));
                std::vector<double> scores(static_cast<size_t>(frames));
                double magnitude = 0.0;
                for (int f = 0; f < frames; ++f) {
                    double score = 0.0;
                    double terms = 0.0;
                    for (int d = 0; d < headSize; ++d) {
                        const double term =
                            q[d] * scale *
                            half(c.keys[static_cast<size_t>(f) * state + h * headSize + d]);
                        score += term;
                        terms += std::fabs(term);
                    }
                    scores[f] = score;
                    magnitude = std::max(magnitude, terms);
                }
                const double top = *std::max_element(scores.begin(), scores.end());
                double sum = 0.0;
                for (double& score : scores) {
                    score = std::exp(score - top);
                    sum += score;
                }
                const double scoreError = 4.0 * headSize * std::ldexp(magnitude, -24);
                for (int d = 0; d < headSize; ++d) {
                    double value = 0.0;
                    double largest = 0.0;
                    for (int f = 0; f < frames; ++f) {
                        const double v =
                            half(c.values[static_cast<size_t>(f) * state + h * headSize + d]);
                        value += scores[f] / sum * v;
                        largest = std::max(largest, std::fabs(v));
                    }
                    const size_t at = static_cast<size_t>(i) * state + h * headSize + d;
                    expected[at] = value;
                    tolerance[at] = largest * (2.0 * scoreError + 5e-5);
                }
            }
        }

        WhisperAudioAttention attention;
        WhisperThreadPool pool(3);
        attention.keep(pool, c.keys.data(), c.values.data(), frames, heads, headSize);
        QCOMPARE(attention.frames(), frames);
        const std::pair<WhisperInstructions, const char*> versions[] = {
            {WhisperInstructions::plain, "plain"},
            {WhisperInstructions::avx2, "AVX2"},
            {WhisperInstructions::avx512, "AVX-512"}};
        for (const auto& [instructions, name] : versions) {
            if (!WhisperCpu::supports(instructions))
                continue;
            // The output's rows are wider than the state; what lies past it stays untouched.
            const int ldo = state + 3;
            std::vector<float> out(static_cast<size_t>(nq) * ldo, 7.0f);
            std::vector<float> partials;
            attention.attend(pool, c.queries.data(), state, nq, out.data(), ldo, partials,
                             instructions);
            for (int i = 0; i < nq; ++i) {
                for (int j = 0; j < ldo; ++j) {
                    const float actual = out[static_cast<size_t>(i) * ldo + j];
                    if (j >= state) {
                        QCOMPARE(actual, 7.0f);
                        continue;
                    }
                    const size_t at = static_cast<size_t>(i) * state + j;
                    QVERIFY2(
                        std::fabs(actual - expected[at]) <= tolerance[at],
                        qPrintable(QStringLiteral("%1: query %2, value %3: %4, expected %5 ± %6")
                                       .arg(QLatin1String(name))
                                       .arg(i)
                                       .arg(j)
                                       .arg(static_cast<double>(actual), 0, 'g', 9)
                                       .arg(expected[at], 0, 'g', 9)
                                       .arg(tolerance[at], 0, 'g', 3)));
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestWhisperAudioAttention)
#include "tst_WhisperAudioAttention.moc"
