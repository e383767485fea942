#include "core/SignalWait.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

class Emitter : public QObject {
    Q_OBJECT
signals:
    void valued(int value);
    void bare();
};

// Waits once and notes what it got; how many times it resumed is the test's proof.
QCoro::Task<> waitOnce(Emitter* emitter, std::chrono::milliseconds bound, std::optional<int>* got,
                       int* resumed) {
    SignalWait next(emitter, &Emitter::valued, bound);
    *got = co_await next;
    ++*resumed;
}

// Waits for the signal in a loop, as a waiter for a key's release does, until `stop` is set.
QCoro::Task<int> waitInALoop(Emitter* emitter, const bool* stop) {
    int rounds = 0;
    while (!*stop) {
        SignalWait next(emitter, &Emitter::bare, 5s);
        co_await next;
        ++rounds;
    }
    co_return rounds;
}

// Returns once every event posted before the call has been delivered.
void deliverPosted() {
    bool delivered = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { delivered = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(delivered);
}

} // namespace

class TestSignalWait : public QObject {
    Q_OBJECT
private slots:
    // Emissions that pile up before the first is delivered: the first ends the wait, and those
    // after it reach nothing (the coroutine and its wait are gone by then).
    void emissionsPilingUpReachOnlyTheFirstWait() {
        Emitter emitter;
        std::optional<int> got;
        int resumed = 0;
        {
            QCoro::Task<> waiting = waitOnce(&emitter, -1ms, &got, &resumed);
            emit emitter.valued(1);
            emit emitter.valued(2);
            emit emitter.valued(3);
            QCOMPARE(resumed, 0); // resumed from the event loop, never inside the emitter
            QCoro::waitFor(waiting);
        }
        QCOMPARE(got, std::optional<int>(1));
        emit emitter.valued(4);
        deliverPosted();
        QCOMPARE(resumed, 1);
    }

    // A loop that waits anew after every emission, while emissions queue faster than they are
    // delivered; then the loop ends with emissions still queued.
    void aLoopOfWaitsOutlivesABurstOfEmissions() {
        Emitter emitter;
        bool stop = false;
        int rounds = 0;
        {
            QCoro::Task<int> looping = waitInALoop(&emitter, &stop);
            for (int i = 0; i < 5; ++i)
                emit emitter.bare();
            QTimer::singleShot(0, [&] {
                stop = true;
                for (int i = 0; i < 5; ++i)
                    emit emitter.bare();
            });
            rounds = QCoro::waitFor(looping);
        }
        QVERIFY(rounds >= 1);
        for (int i = 0; i < 5; ++i)
            emit emitter.bare();
        deliverPosted();
    }

    void aWaitEndsEmptyWhenItsBoundPasses() {
        Emitter emitter;
        std::optional<int> got = 7;
        int resumed = 0;
        QCoro::Task<> waiting = waitOnce(&emitter, 20ms, &got, &resumed);
        QCoro::waitFor(waiting);
        QCOMPARE(got, std::nullopt);
        QCOMPARE(resumed, 1);
    }

    // The sender's owner may be the coroutine's own object, destroyed with it: once the sender
    // is gone the coroutine never resumes, even for an emission still on its way.
    void aWaitWhoseSenderIsDestroyedNeverResumes_data() {
        QTest::addColumn<bool>("emittedFirst");
        QTest::newRow("without an emission") << false;
        QTest::newRow("with an emission not yet delivered") << true;
    }
    void aWaitWhoseSenderIsDestroyedNeverResumes() {
        QFETCH(bool, emittedFirst);
        auto emitter = std::make_unique<Emitter>();
        std::optional<int> got;
        int resumed = 0;
        QCoro::Task<> waiting = waitOnce(emitter.get(), 20ms, &got, &resumed);
        if (emittedFirst)
            emit emitter->valued(1);
        emitter.reset();
        deliverPosted();
        bool pastTheBound = false;
        QTimer::singleShot(40ms, [&] { pastTheBound = true; });
        QTRY_VERIFY(pastTheBound); // the wait's 20 ms timer fired before
        QCOMPARE(resumed, 0);
    }
};

QTEST_GUILESS_MAIN(TestSignalWait)
#include "tst_SignalWait.moc"
