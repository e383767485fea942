/*
 * Checks how EscCancelMonitors reacts to Escape, both from other applications and from its own.
 * The callback given in init counts its calls in m_calls and answers with m_cancels, so a test
 * chooses the answer and then reads the count. Foreign keys come in through the FakeKeyMonitor
 * made during install, while the application's own keys are sent as QKeyEvents to a KeyProbe,
 * whose count shows whether they were delivered.
 */
#include "app/EscCancelMonitors.h"
#include "fakes/FakeKeyMonitor.h"
#include "support/KeyProbe.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTest>

class TestEscCancelMonitors : public QObject {
    Q_OBJECT

    bool m_cancels = true;
    int m_calls = 0;
    int m_monitorsMade = 0;
    QPointer<FakeKeyMonitor> m_keyMonitor;
    std::unique_ptr<EscCancelMonitors> m_monitors;

private slots:
    void init() {
        m_cancels = true;
        m_calls = 0;
        m_monitorsMade = 0;
        m_monitors = std::make_unique<EscCancelMonitors>([this] {
            ++m_calls;
            return m_cancels;
        });
        const auto make = [this](QObject* parent) {
            ++m_monitorsMade;
            m_keyMonitor = new FakeKeyMonitor(parent);
            return m_keyMonitor.data();
        };
        m_monitors->install(make);
        // The second call must not make another monitor; installedOnce checks the count this
        // leaves.
        m_monitors->install(make);
    }

    void installedOnce() {
        QCOMPARE(m_monitorsMade, 1);
        QVERIFY(m_keyMonitor->isActive());
    }

    // Another application's Escape is acted on after it has gone on its way; other keys are
    // not.
    void escapeOfAnotherApplication() {
        m_keyMonitor->press(Qt::Key_A);
        // Shift+Escape counts as Escape too. The count is still 0 right after the press because
        // the callback runs later, from the event loop.
        m_keyMonitor->press(Qt::Key_Escape, Qt::ShiftModifier);
        QCOMPARE(m_calls, 0);
        QTRY_COMPARE(m_calls, 1);
        // A late call for the A key would arrive here and raise the count to 2.
        QCoreApplication::processEvents();
        QCOMPARE(m_calls, 1);
    }

    // This application's Escape is swallowed only when it cancelled something.
    void escapeOfThisApplication_data() {
        QTest::addColumn<bool>("cancels");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<int>("calls");
        QTest::addColumn<int>("delivered");
        QTest::newRow("cancelled: swallowed") << true << false << 1 << 0;
        QTest::newRow("nothing to cancel: delivered") << false << false << 1 << 1;
        // cancels is true in this row, so only the repeat flag can explain why the callback is not
        // asked.
        QTest::newRow("auto-repeat: delivered untouched") << true << true << 0 << 1;
    }
    void escapeOfThisApplication() {
        QFETCH(bool, cancels);
        QFETCH(bool, autoRepeat);
        QFETCH(int, calls);
        QFETCH(int, delivered);
        m_cancels = cancels;
        KeyProbe receiver;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), autoRepeat);
        QCoreApplication::sendEvent(&receiver, &escape);
        QCOMPARE(m_calls, calls);
        QCOMPARE(receiver.presses, delivered);
    }

    void goneMonitorsWatchNothing() {
        // m_cancels is still true, so a filter left behind would swallow the Escape and count a
        // call.
        m_monitors.reset();
        KeyProbe receiver;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&receiver, &escape);
        QCOMPARE(receiver.presses, 1);
        QCOMPARE(m_calls, 0);
    }
};

QTEST_GUILESS_MAIN(TestEscCancelMonitors)
#include "tst_EscCancelMonitors.moc"
