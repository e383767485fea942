#include "whisper/WhisperOps.h"
#include "whisper/WhisperThreadPool.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// What the queries, keys and values hold: random values in [-1, 1]; queries thirty times larger,
// so that each row's weights go almost all to one key; scores that grow along the keys, so that
// every block of keys raises a row's largest score, and scores that fall along them, so that the
// later blocks' exponentials underflow; queries and keys of a few hundred, whose scores reach
// 10⁵ and leave one key in each row; all-zero keys, so that every key weighs the same.
enum class Values { Random, PeakedScores, RisingScores, FallingScores, HugeScores, ZeroKeys };

struct Case {
    std::vector<float> queries;
    std::vector<float> keys;
    std::vector<float> values;
};

Case makeCase(Values kind, int nq, int nk, int state, std::mt19937& random) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const auto fill = [&](int rows, float scale) {
        std::vector<float> v(static_cast<size_t>(rows) * state);
        for (float& x : v)
            x = scale * unit(random);
        return v;
    };
    Case c{fill(nq, 1.0f), fill(nk, 1.0f), fill(nk, 1.0f)};
    switch (kind) {
    case Values::Random:
        break;
    case Values::PeakedScores:
        for (float& x : c.queries)
            x *= 30.0f;
        break;
    case Values::RisingScores:
    case Values::FallingScores:
        // Every query the same positive row and key j a multiple of it growing (or shrinking)
        // with j: the scores move steadily along the keys, by 8 in all.
        std::fill(c.queries.begin(), c.queries.end(), 0.5f);
        for (int j = 0; j < nk; ++j) {
            const int step = kind == Values::RisingScores ? j : nk - 1 - j;
            std::fill_n(c.keys.begin() + static_cast<ptrdiff_t>(j) * state, state,
                        2.0f * static_cast<float>(step) / static_cast<float>(std::max(1, nk)));
        }
        break;
    case Values::HugeScores:
        for (float& x : c.queries)
            x *= 300.0f;
        for (float& x : c.keys)
            x *= 300.0f;
        break;
    case Values::ZeroKeys:
        std::fill(c.keys.begin(), c.keys.end(), 0.0f);
        break;
    }
    return c;
}

struct Shape {
    int nq;
    int nk;
    int heads;
    int headSize;
    bool causal;
    int causalStart;
};

// softmax(q · Kᵀ / √d) · V in double for every query and head, with the tolerance each output
// gets: the f32 rounding of the scores (a few units of 2⁻²⁴ of Σ |q · k| over the head), which
// moves each weight by as much relative to itself, and of the sums over the keys.
struct Expected {
    std::vector<double> values;
    std::vector<double> tolerances;
};

Expected expectedAttention(const Case& c, const Shape& s) {
    const int state = s.heads * s.headSize;
    Expected e{std::vector<double>(static_cast<size_t>(s.nq) * state),
               std::vector<double>(static_cast<size_t>(s.nq) * state)};
    const double scale = 1.0 / std::sqrt(static_cast<double>(s.headSize));
    for (int i = 0; i < s.nq; ++i) {
        const int visible = s.causal ? std::min(s.nk, s.causalStart + i + 1) : s.nk;
        for (int h = 0; h < s.heads; ++h) {
            const size_t column = static_cast<size_t>(h) * s.headSize;
            const float* q = c.queries.data() + static_cast<size_t>(i) * state + column;
            std::vector<double> weights(static_cast<size_t>(visible));
            double magnitude = 0.0;
            for (int j = 0; j < visible; ++j) {
                const float* k = c.keys.data() + static_cast<size_t>(j) * state + column;
                double score = 0.0;
                double terms = 0.0;
                for (int d = 0; d < s.headSize; ++d) {
                    const double term = static_cast<double>(q[d]) * k[d] * scale;
                    score += term;
                    terms += std::fabs(term);
                }
                weights[j] = score;
                magnitude = std::max(magnitude, terms);
            }
            const double top = *std::max_element(weights.begin(), weights.end());
            double sum = 0.0;
            for (double& w : weights) {
                w = std::exp(w - top);
                sum += w;
            }
            const double scoreError = 4.0 * s.headSize * std::ldexp(magnitude, -24);
            for (int d = 0; d < s.headSize; ++d) {
                double value = 0.0;
                double largest = 0.0;
                for (int j = 0; j < visible; ++j) {
                    const double v = c.values[static_cast<size_t>(j) * state + column + d];
                    value += weights[j] / sum * v;
                    largest = std::max(largest, std::fabs(v));
                }
                const size_t at = static_cast<size_t>(i) * state + column + d;
                e.values[at] = value;
                e.tolerances[at] = largest * (2.0 * scoreError + 2e-5);
            }
        }
    }
    return e;
}

} // namespace

Q_DECLARE_METATYPE(Shape)

// The attention against softmax(q · Kᵀ / √d) · V in double, for every version the processor
// runs: queries around the groups the work is cut into and keys around the blocks the scores
// are made in, head sizes past whole panels, causal prompts that reach into different blocks,
// scores that rise or fall from block to block, and results written over the queries.
class TestWhisperOps : public QObject {
    Q_OBJECT
private slots:
    void attentionMatchesDouble_data() {
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("inPlace");
        const auto add = [](const char* name, Shape shape, Values kind, bool inPlace = false) {
            QTest::newRow(name) << shape << static_cast<int>(kind) << inPlace;
        };
        add("few queries", {3, 40, 2, 64, false, 0}, Values::Random);
        add("few queries of a prompt", {3, 40, 2, 64, true, 37}, Values::Random);
        add("least of a group", {8, 40, 2, 64, false, 0}, Values::Random);
        add("one group, one key", {48, 1, 2, 64, false, 0}, Values::Random);
        add("a group and a query", {49, 100, 2, 64, false, 0}, Values::Random);
        add("a block less a key", {50, 255, 2, 64, false, 0}, Values::Random);
        add("one block", {50, 256, 2, 64, false, 0}, Values::Random);
        add("a block and a key", {50, 257, 2, 64, false, 0}, Values::Random);
        add("several blocks", {100, 600, 3, 64, false, 0}, Values::Random);
        add("head of 48", {60, 300, 2, 48, false, 0}, Values::Random);
        add("head of 72", {60, 300, 2, 72, false, 0}, Values::Random);
        add("head of 3", {20, 300, 3, 3, false, 0}, Values::Random);
        add("a prompt", {20, 20, 2, 64, true, 0}, Values::Random);
        add("a prompt past a block", {300, 300, 2, 64, true, 0}, Values::Random);
        add("a prompt after 540 tokens", {60, 600, 2, 64, true, 540}, Values::Random);
        add("peaked scores", {60, 600, 2, 64, false, 0}, Values::PeakedScores);
        add("rising scores", {60, 600, 2, 64, false, 0}, Values::RisingScores);
        add("falling scores", {60, 600, 2, 64, false, 0}, Values::FallingScores);
        add("huge scores", {60, 600, 2, 64, false, 0}, Values::HugeScores);
        add("zero keys", {60, 600, 2, 64, false, 0}, Values::ZeroKeys);
        add("written over the queries", {100, 300, 3, 64, false, 0}, Values::Random, true);
        add("few written over the queries", {3, 300, 3, 64, false, 0}, Values::Random, true);
    }
    void attentionMatchesDouble() {
        QFETCH(Shape, shape);
        QFETCH(int, kind);
        QFETCH(bool, inPlace);
        std::mt19937 random(static_cast<unsigned>(shape.nq * 31 + shape.nk * 7 + kind));
        const int state = shape.heads * shape.headSize;
        const Case c = makeCase(static_cast<Values>(kind), shape.nq, shape.nk, state, random);
        const Expected expected = expectedAttention(c, shape);

        WhisperThreadPool pool(3);
        const std::pair<WhisperInstructions, const char*> versions[] = {
            {WhisperInstructions::plain, "plain"},
            {WhisperInstructions::avx2, "AVX2"},
            {WhisperInstructions::avx512, "AVX-512"}};
        for (const auto& [instructions, name] : versions) {
            if (!WhisperCpu::supports(instructions))
                continue;
            // The output's rows are wider than the state; what lies past it stays untouched.
            // Written over the queries, the rows are the queries' own.
            std::vector<float> queries = c.queries;
            const int ldo = inPlace ? state : state + 3;
            std::vector<float> separate(static_cast<size_t>(shape.nq) * ldo, 7.0f);
            float* out = inPlace ? queries.data() : separate.data();
            const WhisperOps::AttentionInput input{
                queries.data(),  state,          c.keys.data(), state,
                c.values.data(), state,          shape.nq,      shape.nk,
                shape.heads,     shape.headSize, shape.causal,  shape.causalStart};
            WhisperGemm::Floats scratch;
            WhisperOps::attention(pool, input, out, ldo, scratch, instructions);
            for (int i = 0; i < shape.nq; ++i) {
                for (int j = 0; j < ldo; ++j) {
                    const float actual = out[static_cast<size_t>(i) * ldo + j];
                    if (j >= state) {
                        QCOMPARE(actual, 7.0f);
                        continue;
                    }
                    const size_t at = static_cast<size_t>(i) * state + j;
                    QVERIFY2(
                        std::fabs(actual - expected.values[at]) <= expected.tolerances[at],
                        qPrintable(QStringLiteral("%1: query %2, value %3: %4, expected %5 ± %6")
                                       .arg(QLatin1String(name))
                                       .arg(i)
                                       .arg(j)
                                       .arg(static_cast<double>(actual), 0, 'g', 9)
                                       .arg(expected.values[at], 0, 'g', 9)
                                       .arg(expected.tolerances[at], 0, 'g', 3)));
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestWhisperOps)
#include "tst_WhisperOps.moc"
