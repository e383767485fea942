#include "support/AttentionReference.h"
#include "whisper/GgmlTensor.h"
#include "whisper/WhisperAudioAttention.h"
#include "whisper/WhisperThreadPool.h"

#include <QTest>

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
        QTest::addColumn<int>("threads");
        const auto add = [](const char* name, int frames, int heads, int headSize, int nq,
                            Values kind, int threads = 3) {
            QTest::newRow(name) << frames << heads << headSize << nq << static_cast<int>(kind)
                                << threads;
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
        add("head of 13", 41, 3, 13, 2, Values::Random);
        add("head of 80", 300, 2, 80, 1, Values::Random);
        add("peaked scores", 1500, 4, 64, 2, Values::PeakedScores);
        add("largest halves", 600, 2, 64, 2, Values::LargestHalves);
        add("smallest halves", 600, 2, 64, 2, Values::SmallestHalves);
        add("zero keys", 600, 2, 64, 1, Values::ZeroKeys);
        // A head is merged by the piece that finishes its last part: here each part is a piece
        // of its own, a head's six parts spread over the threads; on one thread the whole round
        // is one piece.
        add("a head's parts on eight threads", 1500, 2, 64, 2, Values::Random, 8);
        add("a window on one thread", 1500, 3, 64, 2, Values::Random, 1);
    }
    void matchesDoubleAttention() {
        QFETCH(int, frames);
        QFETCH(int, heads);
        QFETCH(int, headSize);
        QFETCH(int, nq);
        QFETCH(int, kind);
        QFETCH(int, threads);
        std::mt19937 random(static_cast<unsigned>(frames * 31 + headSize * 7 + nq + kind));
        const int state = heads * headSize;
        const Case c = makeCase(static_cast<Values>(kind), frames, state, nq, random);

        const auto expected = AttentionReference::of(
            c.queries, nq, heads, headSize,
            [&](int f, int i) { return half(c.keys[static_cast<size_t>(f) * state + i]); },
            [&](int f, int i) { return half(c.values[static_cast<size_t>(f) * state + i]); },
            [&](int /*query*/) { return frames; }, 5e-5);

        WhisperAudioAttention attention;
        WhisperThreadPool pool(threads);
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
            std::vector<float> scratch;
            attention.attend(pool, c.queries.data(), state, nq, out.data(), ldo, scratch,
                             instructions);
            expected.check(out.data(), nq, ldo, state, 7.0f, name);
        }
    }

    // A head's parts are fixed by the frames alone, whichever thread takes them: the output is the
    // same to the bit on any number of threads.
    void sameOnAnyThreads() {
        constexpr int Frames = 1500;
        constexpr int Heads = 3;
        constexpr int HeadSize = 64;
        constexpr int Queries = 2;
        constexpr int State = Heads * HeadSize;
        std::mt19937 random(45);
        const Case c = makeCase(Values::Random, Frames, State, Queries, random);
        for (const auto instructions :
             {WhisperInstructions::plain, WhisperInstructions::avx2, WhisperInstructions::avx512}) {
            if (!WhisperCpu::supports(instructions))
                continue;
            std::vector<float> first;
            for (const int threads : {1, 2, 3, 8}) {
                WhisperThreadPool pool(threads);
                WhisperAudioAttention attention;
                attention.keep(pool, c.keys.data(), c.values.data(), Frames, Heads, HeadSize);
                std::vector<float> out(static_cast<size_t>(Queries) * State);
                std::vector<float> scratch;
                attention.attend(pool, c.queries.data(), State, Queries, out.data(), State, scratch,
                                 instructions);
                if (first.empty())
                    first = out;
                QVERIFY2(out == first, qPrintable(QStringLiteral("%1 threads").arg(threads)));
            }
        }
    }

    // The decoder keeps one scratch space for prompts of several rows and single tokens alike:
    // whatever an earlier call of another size left in it, the output is the same to the bit as
    // with a fresh one.
    void sameWithScratchKept() {
        constexpr int Frames = 700;
        constexpr int Heads = 4;
        constexpr int HeadSize = 64;
        constexpr int State = Heads * HeadSize;
        std::mt19937 random(46);
        const Case c = makeCase(Values::Random, Frames, State, 9, random);
        WhisperThreadPool pool(2);
        WhisperAudioAttention attention;
        attention.keep(pool, c.keys.data(), c.values.data(), Frames, Heads, HeadSize);
        std::vector<float> kept;
        for (const int nq : {9, 1, 3, 1}) {
            std::vector<float> out(static_cast<size_t>(nq) * State);
            std::vector<float> fresh;
            attention.attend(pool, c.queries.data(), State, nq, out.data(), State, fresh);
            std::vector<float> again(out.size());
            attention.attend(pool, c.queries.data(), State, nq, again.data(), State, kept);
            QVERIFY2(again == out, qPrintable(QStringLiteral("%1 rows").arg(nq)));
        }
    }
};

QTEST_GUILESS_MAIN(TestWhisperAudioAttention)
#include "tst_WhisperAudioAttention.moc"
