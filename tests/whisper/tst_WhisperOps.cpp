#include "support/AttentionReference.h"
#include "whisper/WhisperOps.h"
#include "whisper/WhisperThreadPool.h"

#include <QTest>

#include <algorithm>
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
        QTest::addColumn<int>("scratch");
        const auto add = [](const char* name, Shape shape, Values kind, bool inPlace = false,
                            int scratch = 0) {
            QTest::newRow(name) << shape << static_cast<int>(kind) << inPlace << scratch;
        };
        add("few queries", {3, 40, 2, 64, false, 0}, Values::Random);
        add("few queries of a prompt", {3, 40, 2, 64, true, 37}, Values::Random);
        // A few queries split the keys into runs merged afterwards: runs a prompt's first queries
        // do not reach, and runs whose largest scores lie far apart.
        add("few queries, runs past a prompt's queries", {3, 100, 2, 64, true, 10}, Values::Random);
        add("few queries, falling scores over runs", {3, 600, 3, 64, false, 0},
            Values::FallingScores);
        add("few queries, huge scores over runs", {3, 600, 3, 64, false, 0}, Values::HugeScores);
        add("least of a group", {8, 40, 2, 64, false, 0}, Values::Random);
        add("one group, one key", {48, 1, 2, 64, false, 0}, Values::Random);
        add("a group and a query", {49, 100, 2, 64, false, 0}, Values::Random);
        add("a block less a key", {50, 767, 2, 64, false, 0}, Values::Random);
        add("one block", {50, 768, 2, 64, false, 0}, Values::Random);
        add("a block and a key", {50, 769, 2, 64, false, 0}, Values::Random);
        add("several blocks", {97, 1601, 2, 64, false, 0}, Values::Random);
        add("head of 48", {60, 300, 2, 48, false, 0}, Values::Random);
        add("head of 72", {60, 300, 2, 72, false, 0}, Values::Random);
        add("head of 3", {20, 300, 3, 3, false, 0}, Values::Random);
        add("a prompt", {20, 20, 2, 64, true, 0}, Values::Random);
        add("a prompt past a block", {300, 300, 2, 64, true, 0}, Values::Random);
        add("a prompt after 540 tokens", {60, 600, 2, 64, true, 540}, Values::Random);
        add("a prompt over a block's end", {60, 800, 2, 64, true, 740}, Values::Random);
        add("peaked scores", {60, 600, 2, 64, false, 0}, Values::PeakedScores);
        add("rising scores", {60, 1600, 2, 64, false, 0}, Values::RisingScores);
        add("falling scores", {60, 1600, 2, 64, false, 0}, Values::FallingScores);
        add("huge scores", {60, 600, 2, 64, false, 0}, Values::HugeScores);
        add("zero keys", {60, 600, 2, 64, false, 0}, Values::ZeroKeys);
        add("written over the queries", {100, 300, 3, 64, false, 0}, Values::Random, true);
        add("few written over the queries", {3, 300, 3, 64, false, 0}, Values::Random, true);
        // Scratch space given by the caller bounds the heads packed at once beyond the least
        // four: six heads' packed values and keys here take about 38,000 values each beside
        // 132,000 for the threads, so 340,000 holds five heads (the last packed where the first
        // was, once the first is done) and none four (the last two where the first two were);
        // 10⁷ holds all three of three. The other rows give none.
        add("four heads at a time", {100, 300, 6, 64, false, 0}, Values::Random);
        add("five heads at a time", {100, 300, 6, 64, false, 0}, Values::Random, false, 340'000);
        add("all heads at once", {100, 300, 3, 64, false, 0}, Values::Random, false, 10'000'000);
        add("runs over a prompt", {60, 600, 5, 64, true, 540}, Values::Random);
        add("one head", {60, 300, 1, 64, false, 0}, Values::Random);
    }
    void attentionMatchesDouble() {
        QFETCH(Shape, shape);
        QFETCH(int, kind);
        QFETCH(bool, inPlace);
        QFETCH(int, scratch);
        std::mt19937 random(static_cast<unsigned>(shape.nq * 31 + shape.nk * 7 + kind));
        const int state = shape.heads * shape.headSize;
        const Case c = makeCase(static_cast<Values>(kind), shape.nq, shape.nk, state, random);
        const auto expected = AttentionReference::of(
            c.queries, shape.nq, shape.heads, shape.headSize,
            [&](int j, int i) { return double{c.keys[static_cast<size_t>(j) * state + i]}; },
            [&](int j, int i) { return double{c.values[static_cast<size_t>(j) * state + i]}; },
            [&](int i) {
                return shape.causal ? std::min(shape.nk, shape.causalStart + i + 1) : shape.nk;
            },
            2e-5);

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
            WhisperGemm::Floats scores(static_cast<size_t>(scratch));
            WhisperOps::attention(pool, input, out, ldo, scores, instructions);
            expected.check(out, shape.nq, ldo, state, 7.0f, name);
            // Given none, the scratch grows to what the callers are told to give up front.
            if (scratch == 0)
                QCOMPARE(scores.size(), WhisperOps::attentionScratch(input, pool.threads()));
        }
    }
};

QTEST_GUILESS_MAIN(TestWhisperOps)
#include "tst_WhisperOps.moc"
