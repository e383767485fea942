#include "whisper/WhisperThreadPool.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

class TestWhisperThreadPool : public QObject {
    Q_OBJECT
private slots:
    // Every index is visited exactly once, over many rounds in a row (a late worker must never
    // run a piece of a round that has ended), also when the workers have fallen asleep between
    // rounds; parallelForEach hands out single items up to its most pieces.
    void coversEveryIndexOnce_data() {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("grain");
        QTest::addColumn<bool>("pauses");
        QTest::addColumn<bool>("each");
        QTest::newRow("one thread") << 1 << 1000 << 1 << false << false;
        QTest::newRow("more pieces than threads") << 4 << 1000 << 1 << false << false;
        QTest::newRow("fewer items than threads") << 8 << 3 << 1 << false << false;
        QTest::newRow("grain larger than count") << 4 << 100 << 1000 << false << false;
        QTest::newRow("empty") << 4 << 0 << 1 << false << false;
        QTest::newRow("pauses between rounds") << 4 << 1000 << 1 << true << false;
        QTest::newRow("each item, one thread") << 1 << 40 << 1 << false << true;
        QTest::newRow("each item, uneven over threads") << 8 << 41 << 1 << false << true;
        QTest::newRow("each item, pauses between rounds") << 3 << 50 << 1 << true << true;
        QTest::newRow("each item, beyond the most pieces")
            << 4 << static_cast<int>(WhisperThreadPool::MostPieces) + 1000 << 1 << false << true;
    }
    void coversEveryIndexOnce() {
        QFETCH(int, threads);
        QFETCH(int, count);
        QFETCH(int, grain);
        QFETCH(bool, pauses);
        QFETCH(bool, each);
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
            if (each)
                pool.parallelForEach(static_cast<size_t>(count), work);
            else
                pool.parallelFor(static_cast<size_t>(count), static_cast<size_t>(grain), work);
            if (pauses)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (const auto& visit : visits)
            QCOMPARE(visit.load(), rounds);
        if (each && threads > 1)
            QCOMPARE(singleItems.load(),
                     static_cast<size_t>(count) <= WhisperThreadPool::MostPieces);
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
