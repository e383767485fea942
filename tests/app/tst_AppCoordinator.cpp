#include "support/DictationFixture.h"
#include "support/KeyProbe.h"

#include <QKeyEvent>

using namespace std::chrono_literals;

namespace {

const QKeyCombination kToggle(Qt::ControlModifier, Qt::Key_Period);
const QKeyCombination kSlot3(Qt::ControlModifier | Qt::AltModifier, Qt::Key_3);
const QKeyCombination kEscape(Qt::Key_Escape);

} // namespace

Q_DECLARE_METATYPE(AppPhase)

// The coordinator's refusals, cancel, Escape and shortcuts, with nobody signed in.
class TestAppCoordinator : public DictationFixture {
    Q_OBJECT

private slots:
    void init() {
        setUpCoordinator();
        m_settings->switchFormatUser(QStringLiteral("user-1"));
        m_settings->setFormatSlot(2, QStringLiteral("p-bullets"));
        m_keys->available = false; // slot runs end at once, before any service call
        m_user.reset();
    }
    void cleanup() { tearDownCoordinator(); }

    void startRefusals_data() {
        QTest::addColumn<bool>("byToggle");
        QTest::addColumn<bool>("onboardingDone");
        QTest::addColumn<bool>("tryItPage");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<AppPhase>("phase");
        const AppPhase signInRequired = AppPhase::error(QStringLiteral("Sign-in required"));
        for (const bool byToggle : {true, false}) {
            const char* how = byToggle ? "toggle" : "start";
            QTest::addRow("%s: onboarding not finished", how)
                << byToggle << false << false << "Finish onboarding before recording."
                << AppPhase::idle();
            QTest::addRow("%s: try-it page, signed out", how)
                << byToggle << false << true << "Sign in to Murvane before recording."
                << signInRequired;
            QTest::addRow("%s: signed out", how)
                << byToggle << true << false << "Sign in to Murvane before recording."
                << signInRequired;
        }
    }
    void startRefusals() {
        QFETCH(bool, byToggle);
        QFETCH(bool, onboardingDone);
        QFETCH(bool, tryItPage);
        QFETCH(QString, notice);
        QFETCH(AppPhase, phase);
        m_settings->setHasCompletedOnboarding(onboardingDone);
        m_coordinator->setOnboardingTryItActive(tryItPage);

        run(byToggle ? m_coordinator->toggleRecording() : m_coordinator->beginRecording());

        QCOMPARE(notificationBodies(), QStringList{notice});
        QVERIFY(!m_notifications->posted.constFirst().withSound);
        QCOMPARE(m_notifications->posted.constFirst().title, QStringLiteral("Murvane"));
        QCOMPARE(m_coordinator->phase(), phase);
        QCOMPARE(pillPhase(), DisplayPhase::hidden());
        QCOMPARE(m_presenter->shows, 0);
    }

    // The error phase behaves like idle for starting: the next toggle tries again; a stop
    // outside a recording does nothing.
    void errorPhaseStartsAgainAndStopIsIgnored() {
        run(m_coordinator->toggleRecording());
        run(m_coordinator->endRecordingAndProcess());
        run(m_coordinator->toggleRecording());
        QCOMPARE(notificationBodies(), QStringList(2, "Sign in to Murvane before recording."));
        QCOMPARE(m_coordinator->phase(), AppPhase::error(QStringLiteral("Sign-in required")));
    }

    // Cancel from idle, from an error and from the pill's button: phase idle, the pill shows
    // cancelled for 1.2 s, nothing is posted.
    void cancelShowsCancelledBriefly_data() {
        QTest::addColumn<bool>("fromError");
        QTest::addColumn<bool>("byPillButton");
        QTest::newRow("idle") << false << false;
        QTest::newRow("error") << true << false;
        QTest::newRow("pill button") << false << true;
    }
    void cancelShowsCancelledBriefly() {
        QFETCH(bool, fromError);
        QFETCH(bool, byPillButton);
        if (fromError)
            run(m_coordinator->beginRecording());
        m_notifications->posted.clear();

        if (byPillButton)
            m_coordinator->activityState().onCancel()();
        else
            m_coordinator->cancelInFlight();

        QCOMPARE(m_coordinator->phase(), AppPhase::idle());
        QCOMPARE(pillPhase(), DisplayPhase::cancelled());
        QVERIFY(m_presenter->visible);
        QVERIFY(m_notifications->posted.isEmpty());
        m_timers->advance(1199ms);
        QCOMPARE(pillPhase(), DisplayPhase::cancelled());
        m_timers->advance(1ms);
        QCOMPARE(pillPhase(), DisplayPhase::hidden());
        QVERIFY(!m_presenter->visible);
    }

    // Escape cancels only while a run is busy or its error pill shows: idle, or an error whose
    // pill is gone (here: the sign-in refusal, which shows none), ignore it and let the key
    // through.
    void escapeIgnoredWithNothingToCancel_data() {
        QTest::addColumn<bool>("inError");
        QTest::newRow("idle") << false;
        QTest::newRow("error without pill") << true;
    }
    void escapeIgnoredWithNothingToCancel() {
        QFETCH(bool, inError);
        m_coordinator->attachHotkeys();
        if (inError)
            run(m_coordinator->beginRecording());
        const AppPhase before = m_coordinator->phase();
        m_notifications->posted.clear();

        QVERIFY(m_keyMonitor && m_keyMonitor->isActive());
        m_keyMonitor->press(Qt::Key_Escape);
        QCoreApplication::processEvents();
        KeyProbe receiver;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&receiver, &escape);

        QCOMPARE(receiver.presses, 1);
        QCOMPARE(m_coordinator->phase(), before);
        QCOMPARE(pillPhase(), DisplayPhase::hidden());
        QVERIFY(m_notifications->posted.isEmpty());
        QVERIFY(!m_grabber->isGrabbed(kEscape));
    }

    // The shortcuts follow attach and detach; handlers are given once, so one press makes one
    // call however often they were attached; the Escape monitors are made once.
    void shortcutsFollowAttachAndDetach() {
        m_coordinator->detachHotkeys();
        QVERIFY(!m_grabber->isGrabbed(kToggle));

        m_coordinator->attachHotkeys();
        m_coordinator->attachHotkeys();
        QVERIFY(m_grabber->isGrabbed(kToggle));
        QVERIFY(m_grabber->isGrabbed(kSlot3));

        QVERIFY(m_grabber->press(kSlot3));
        QCOMPARE(pillPhase(),
                 DisplayPhase::notice(QStringLiteral("Enable Accessibility for Murvane "
                                                     "in system settings to use "
                                                     "format shortcuts."),
                                      true));
        QVERIFY(m_grabber->press(kToggle));
        QTRY_COMPARE(m_notifications->posted.size(), 1);

        m_coordinator->detachHotkeys();
        QVERIFY(!m_grabber->isGrabbed(kToggle));
        QVERIFY(!m_grabber->isGrabbed(kSlot3));

        m_coordinator->attachHotkeys();
        QVERIFY(m_grabber->press(kToggle));
        QTRY_COMPARE(m_notifications->posted.size(), 2);
        // A second call would have started with the first, in the same press, and ended with it
        // or in the next pass of the event loop.
        QCoreApplication::processEvents();
        QCOMPARE(m_notifications->posted.size(), 2);
        QCOMPARE(m_keyMonitorsMade, 1);
    }
};

QTEST_MAIN(TestAppCoordinator)
#include "tst_AppCoordinator.moc"
