#include "app/CurrentTask.h"
#include "core/SignalWait.h"

#include <QTest>

namespace {

// Lets a test end a run when it chooses.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

} // namespace

class TestCurrentTask : public QObject {
    Q_OBJECT

private slots:
    // A cancel reaches the run's token and forgets the run; the cancelled run ending later
    // never clears the newer run that replaced it.
    void cancelledRunNeverClearsItsSuccessor() {
        CurrentTask current;
        Gate firstGate;
        Gate secondGate;
        CancellationToken firstToken;
        CancellationToken secondToken;
        bool firstSawCancel = false;

        QCoro::Task<> first = current.run([&](CancellationToken token) -> QCoro::Task<> {
            firstToken = token;
            SignalWait opened(&firstGate, &Gate::opened);
            co_await opened;
            firstSawCancel = token.isCancelled();
        });
        QVERIFY(current.isSet());

        current.cancel();
        QVERIFY(firstToken.isCancelled());
        QVERIFY(!current.isSet());

        QCoro::Task<> second = current.run([&](CancellationToken token) -> QCoro::Task<> {
            secondToken = token;
            SignalWait opened(&secondGate, &Gate::opened);
            co_await opened;
        });
        emit firstGate.opened();
        QTRY_VERIFY(first.isReady());
        QVERIFY(firstSawCancel);
        QVERIFY(current.isSet());
        QVERIFY(!secondToken.isCancelled());

        emit secondGate.opened();
        QTRY_VERIFY(second.isReady());
        QVERIFY(!current.isSet());
    }
};

QTEST_GUILESS_MAIN(TestCurrentTask)
#include "tst_CurrentTask.moc"
