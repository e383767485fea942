/*
 * Checks when ActivityPill hides itself after showing an outcome. A test shows a phase, arms a
 * dismissal with a delay and the kind of phase it is meant for, then moves a manual clock forward,
 * so no real time passes. The fake presenter records visibility and counts hides, while the pill's
 * state gives the current phase. Together they show that a dismissal acts only if it is still
 * pending, its pill still exists and the shown kind still matches.
 */
#include "app/ActivityPill.h"
#include "fakes/FakeActivityPresenter.h"
#include "fakes/ManualTimers.h"

#include <QTest>

using namespace std::chrono_literals;
using DisplayPhase = RecordingActivityState::DisplayPhase;
using Kind = DisplayPhase::Kind;

// Qt Test keeps column values in QVariant, so types used in addColumn and QFETCH have to be known
// to the meta-type system.
Q_DECLARE_METATYPE(RecordingActivityState::DisplayPhase)
Q_DECLARE_METATYPE(OneShotTimers::Duration)

class TestActivityPill : public QObject {
    Q_OBJECT

    std::unique_ptr<ManualTimers> m_timers;
    std::unique_ptr<FakeActivityPresenter> m_presenter;
    std::unique_ptr<ActivityPill> m_pill;

    Kind shown() const { return m_pill->state().phase().kind(); }

private slots:
    void init() {
        m_timers = std::make_unique<ManualTimers>();
        m_presenter = std::make_unique<FakeActivityPresenter>();
        // The pill receives the timers by reference and the presenter as a plain pointer; the
        // fixture owns both, which lets tests drive and inspect them directly.
        m_pill = std::make_unique<ActivityPill>(*m_timers);
        m_pill->setPresenter(m_presenter.get());
    }

    void eachOutcomeHidesAtItsOwnTime_data() {
        QTest::addColumn<DisplayPhase>("phase");
        QTest::addColumn<OneShotTimers::Duration>("delay");
        QTest::addColumn<int>("expectedMs");
        // Two rows share the cancelled phase but wait 900 and 1200 ms: the caller picks the delay,
        // and the phase does not imply it.
        QTest::newRow("too short")
            << DisplayPhase::cancelled() << ActivityPill::tooShortDismiss << 900;
        QTest::newRow("cancelled")
            << DisplayPhase::cancelled() << ActivityPill::cancelledDismiss << 1200;
        QTest::newRow("done") << DisplayPhase::done("Pasted") << ActivityPill::doneDismiss << 1400;
        QTest::newRow("notice") << DisplayPhase::notice("Applied", false)
                                << ActivityPill::noticeDismiss << 2400;
        QTest::newRow("error notice")
            << DisplayPhase::notice("No", true) << ActivityPill::errorNoticeDismiss << 4000;
        QTest::newRow("error") << DisplayPhase::error("Boom") << ActivityPill::errorDismiss << 6000;
    }
    void eachOutcomeHidesAtItsOwnTime() {
        QFETCH(DisplayPhase, phase);
        QFETCH(OneShotTimers::Duration, delay);
        QFETCH(int, expectedMs);
        // Pins each constant to a literal number, so changing a delay in ActivityPill has to be
        // matched here.
        QCOMPARE(delay.count(), expectedMs);

        int afterHide = 0;
        m_pill->show(phase);
        QVERIFY(m_presenter->visible);
        m_pill->dismissAfter(delay, phase.kind(), [&afterHide] { ++afterHide; });
        QVERIFY(m_pill->isDismissPending());
        // Stops one millisecond early to prove the pill isn't hidden too soon; for a 900 ms delay
        // that is 899, and the next step reaches 900.
        m_timers->advance(delay - 1ms);
        QCOMPARE(m_pill->state().phase(), phase);
        QVERIFY(m_presenter->visible);
        m_timers->advance(1ms);
        QCOMPARE(shown(), Kind::hidden);
        QCOMPARE(m_presenter->hides, 1);
        // The callback runs once, together with the hide.
        QCOMPARE(afterHide, 1);
        QVERIFY(!m_pill->isDismissPending());
    }

    // A new timer cancels the pending one: only the second hides the pill, at its own time.
    void secondTimerReplacesTheFirst() {
        m_pill->show(DisplayPhase::notice("First", false));
        m_pill->dismissAfter(ActivityPill::noticeDismiss, Kind::notice);
        // The first timer was due at 2400 ms. The second is armed at 2000 and due at 6000, so
        // advancing 3999 ms passes the first deadline and stops just before the second. Both
        // phases are notices, so the kind check alone would not stop the first timer from hiding
        // the second notice; it has to be cancelled.
        m_timers->advance(2000ms);
        m_pill->show(DisplayPhase::notice("Second", true));
        m_pill->dismissAfter(ActivityPill::errorNoticeDismiss, Kind::notice);
        QCOMPARE(m_timers->pendingCount(), 1);
        m_timers->advance(3999ms);
        QCOMPARE(m_pill->state().phase(), DisplayPhase::notice("Second", true));
        m_timers->advance(1ms);
        QCOMPARE(shown(), Kind::hidden);
        QCOMPARE(m_presenter->hides, 1);
    }

    // A timer set for one outcome leaves any other phase alone when it fires.
    void firedTimerLeavesAnotherPhaseAlone() {
        int afterHide = 0;
        m_pill->show(DisplayPhase::cancelled());
        m_pill->dismissAfter(ActivityPill::cancelledDismiss, Kind::cancelled,
                             [&afterHide] { ++afterHide; });
        // The recording phase replaces the cancelled one before the 1200 ms are up. Ten seconds
        // later it must still be showing, and the callback tied to the hide must not have run
        // either.
        m_pill->show(DisplayPhase::recording());
        m_timers->advance(10s);
        QCOMPARE(shown(), Kind::recording);
        QCOMPARE(m_presenter->hides, 0);
        QCOMPARE(afterHide, 0);
    }

    void cancelledTimerNeverTouchesThePill() {
        m_pill->show(DisplayPhase::error("Boom"));
        m_pill->dismissAfter(ActivityPill::errorDismiss, Kind::error);
        // The shown phase still matches the timer's kind, so only this call prevents the hide; one
        // minute is well past the 6000 ms delay.
        m_pill->cancelDismiss();
        QVERIFY(!m_pill->isDismissPending());
        m_timers->advance(1min);
        QCOMPARE(shown(), Kind::error);
        QCOMPARE(m_presenter->hides, 0);
    }

    void timerOfAGonePillDoesNothing() {
        m_pill->show(DisplayPhase::cancelled());
        m_pill->dismissAfter(ActivityPill::cancelledDismiss, Kind::cancelled);
        // The timers outlive the pill here, so the clock passes the deadline after the pill is
        // destroyed. A pending callback must not reach into the freed object, and the zero count
        // shows that destroying the pill doesn't call hide on the presenter.
        m_pill.reset();
        m_timers->advance(1min);
        QCOMPARE(m_presenter->hides, 0);
    }
};

QTEST_GUILESS_MAIN(TestActivityPill)
#include "tst_ActivityPill.moc"
