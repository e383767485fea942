#include "whisper/WhisperThreadPool.h"

#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// How a round is cut: parallelFor, parallelForEach or parallelForShrinking.
enum class Split { Even, Each, Shrinking };
Q_DECLARE_METATYPE(Split)

class TestWhisperThreadPool : public QObject {
    Q_OBJECT
private slots:
    // Every index is visited exactly once, over many rounds in a row (a late worker must never
    // run a piece of a round that has ended), also when the workers have fallen asleep between
    // rounds; parallelForEach hands out single items up to its most pieces; parallelForShrinking
    // covers the same ground with pieces of its own sizes.
    void coversEveryIndexOnce_data() {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("grain");
        QTest::addColumn<bool>("pauses");
        QTest::addColumn<Split>("split");
        QTest::newRow("one thread") << 1 << 1000 << 1 << false << Split::Even;
        QTest::newRow("more pieces than threads") << 4 << 1000 << 1 << false << Split::Even;
        QTest::newRow("fewer items than threads") << 8 << 3 << 1 << false << Split::Even;
        QTest::newRow("grain larger than count") << 4 << 100 << 1000 << false << Split::Even;
        QTest::newRow("empty") << 4 << 0 << 1 << false << Split::Even;
        QTest::newRow("pauses between rounds") << 4 << 1000 << 1 << true << Split::Even;
        QTest::newRow("each item, one thread") << 1 << 40 << 1 << false << Split::Each;
        QTest::newRow("each item, uneven over threads") << 8 << 41 << 1 << false << Split::Each;
        QTest::newRow("each item, pauses between rounds") << 3 << 50 << 1 << true << Split::Each;
        QTest::newRow("each item, beyond the most pieces")
            << 4 << static_cast<int>(WhisperThreadPool::MostPieces) + 1000 << 1 << false
            << Split::Each;
        QTest::newRow("shrinking, one thread") << 1 << 1000 << 16 << false << Split::Shrinking;
        QTest::newRow("shrinking, uneven over threads")
            << 8 << 1283 << 16 << false << Split::Shrinking;
        QTest::newRow("shrinking, fewer items than threads")
            << 8 << 3 << 1 << false << Split::Shrinking;
        QTest::newRow("shrinking, grain larger than count")
            << 4 << 100 << 1000 << false << Split::Shrinking;
        QTest::newRow("shrinking, empty") << 4 << 0 << 1 << false << Split::Shrinking;
        QTest::newRow("shrinking, pauses between rounds")
            << 3 << 1000 << 1 << true << Split::Shrinking;
    }
    void coversEveryIndexOnce() {
        QFETCH(int, threads);
        QFETCH(int, count);
        QFETCH(int, grain);
        QFETCH(bool, pauses);
        QFETCH(Split, split);
        WhisperThreadPool pool(threads);
        QCOMPARE(pool.threads(), threads);
        std::vector<std::atomic<int>> visits(static_cast<size_t>(count));
        std::atomic<bool> singleItems{true};
        const int rounds = count > 10000 ? 5 : 200;
        for (int round = 0; round < rounds; ++round) {
            const auto work = [&](size_t begin, size_t end) {
                if (end != begin + 1)
                    singleItems.store(false);
                for (size_t i = begin; i < end; ++i)
                    visits[i].fetch_add(1);
            };
            switch (split) {
            case Split::Even:
                pool.parallelFor(static_cast<size_t>(count), static_cast<size_t>(grain), work);
                break;
            case Split::Each:
                pool.parallelForEach(static_cast<size_t>(count), work);
                break;
            case Split::Shrinking:
                pool.parallelForShrinking(static_cast<size_t>(count), static_cast<size_t>(grain),
                                          work);
                break;
            }
            if (pauses)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (const auto& visit : visits)
            QCOMPARE(visit.load(), rounds);
        if (split == Split::Each && threads > 1)
            QCOMPARE(singleItems.load(),
                     static_cast<size_t>(count) <= WhisperThreadPool::MostPieces);
    }

    // parallelForShrinking's pieces, in the order of their items: each at least the grain (but
    // the last), none longer than the one before, the first a part of the whole that leaves the
    // other threads work, and the last no longer than the grain, so that no thread is left with
    // a long run when the others are done.
    void shrinkingPiecesEndShort_data() {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("grain");
        QTest::newRow("a layer's rows, 2 threads") << 2 << 1280 << 16;
        QTest::newRow("a layer's rows, 8 threads") << 8 << 1280 << 16;
        QTest::newRow("three matrices' rows, 8 threads") << 8 << 3840 << 16;
        QTest::newRow("the vocabulary, 2 threads") << 2 << 51866 << 16;
        QTest::newRow("heads and parts, 8 threads") << 8 << 120 << 1;
        QTest::newRow("fewer items than a grain") << 4 << 10 << 16;
    }
    void shrinkingPiecesEndShort() {
        QFETCH(int, threads);
        QFETCH(int, count);
        QFETCH(int, grain);
        WhisperThreadPool pool(threads);
        std::mutex mutex;
        std::vector<std::pair<size_t, size_t>> pieces;
        pool.parallelForShrinking(static_cast<size_t>(count), static_cast<size_t>(grain),
                                  [&](size_t begin, size_t end) {
                                      const std::lock_guard lock(mutex);
                                      pieces.emplace_back(begin, end);
                                  });
        std::sort(pieces.begin(), pieces.end());
        QVERIFY(!pieces.empty());
        QCOMPARE(pieces.front().first, size_t{0});
        QCOMPARE(pieces.back().second, static_cast<size_t>(count));
        const auto size = [](const std::pair<size_t, size_t>& piece) {
            return piece.second - piece.first;
        };
        QVERIFY(size(pieces.front()) <=
                std::max(static_cast<size_t>(grain), static_cast<size_t>(count / threads)));
        QVERIFY(size(pieces.back()) <= static_cast<size_t>(grain));
        for (size_t i = 1; i < pieces.size(); ++i) {
            QCOMPARE(pieces[i].first, pieces[i - 1].second);
            QVERIFY(size(pieces[i]) <= size(pieces[i - 1]));
            if (i + 1 < pieces.size())
                QVERIFY(size(pieces[i]) >= static_cast<size_t>(grain));
        }
    }

    // A pool destroyed right after a round, while its workers are still waking for it, ends:
    // each worker that wakes for the last round must still see the stop.
    void endsRightAfterARound() {
        for (int pool = 0; pool < 2000; ++pool) {
            std::atomic<int> visits{0};
            {
                WhisperThreadPool threads(8);
                threads.parallelFor(8, 1, [&](size_t begin, size_t end) {
                    visits.fetch_add(static_cast<int>(end - begin));
                });
            }
            QCOMPARE(visits.load(), 8);
        }
    }
};

QTEST_GUILESS_MAIN(TestWhisperThreadPool)
#include "tst_WhisperThreadPool.moc"
