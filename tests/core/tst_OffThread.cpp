#include "core/OffThread.h"

#include <QCoreApplication>
#include <QPromise>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <memory>

class TestOffThread : public QObject {
    Q_OBJECT

private slots:
    // The result arrives on the receiver's thread, after the caller has returned.
    void aResultIsDeliveredOnTheReceiversThread() {
        QObject receiver;
        int got = 0;
        QThread* deliveredOn = nullptr;
        OffThread::whenDone(OffThread::runOnPool([] { return 42; }), &receiver, [&](int value) {
            got = value;
            deliveredOn = QThread::currentThread();
        });
        QTRY_COMPARE(got, 42);
        QCOMPARE(deliveredOn, receiver.thread());
    }

    // A receiver destroyed before the work ends, or while the worker is finishing it, is never
    // called: many short jobs race their receivers' destruction.
    void aDestroyedReceiverIsNeverCalled() {
        QPromise<int> promise;
        promise.start();
        bool called = false;
        {
            QObject receiver;
            OffThread::whenDone(promise.future(), &receiver, [&](int) { called = true; });
        }
        promise.addResult(1);
        promise.finish();
        // Whatever the finished future posted has been handled.
        QCoreApplication::processEvents();
        QVERIFY(!called);

        auto delivered = std::make_shared<std::atomic<int>>(0);
        for (int round = 0; round < 500; ++round) {
            auto* receiver = new QObject;
            OffThread::whenDone(OffThread::runOnPool([round] { return round; }), receiver,
                                [delivered](int) { ++*delivered; });
            if (round % 2 == 0)
                QThread::usleep(20);
            delete receiver;
        }
        // Every job has ended and whatever it posted has been handled.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(delivered->load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestOffThread)
#include "tst_OffThread.moc"
