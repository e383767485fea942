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
    // rounds.
    void coversEveryIndexOnce_data() {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("grain");
        QTest::addColumn<bool>("pauses");
        QTest::newRow("one thread") << 1 << 1000 << 1 << false;
        QTest::newRow("more pieces than threads") << 4 << 1000 << 1 << false;
        QTest::newRow("fewer items than threads") << 8 << 3 << 1 << false;
        QTest::newRow("grain larger than count") << 4 << 100 << 1000 << false;
        QTest::newRow("empty") << 4 << 0 << 1 << false;
        QTest::newRow("pauses between rounds") << 4 << 1000 << 1 << true;
    }
    void coversEveryIndexOnce() {
        QFETCH(int, threads);
        QFETCH(int, count);
        QFETCH(int, grain);
        QFETCH(bool, pauses);
        WhisperThreadPool pool(threads);
        QCOMPARE(pool.threads(), threads);
        std::vector<std::atomic<int>> visits(static_cast<size_t>(count));
        for (int round = 0; round < 200; ++round) {
            pool.parallelFor(static_cast<size_t>(count), static_cast<size_t>(grain),
                             [&](size_t begin, size_t end) {
                                 for (size_t i = begin; i < end; ++i)
                                     visits[i].fetch_add(1);
                             });
            if (pauses)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (const auto& visit : visits)
            QCOMPARE(visit.load(), 200);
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
