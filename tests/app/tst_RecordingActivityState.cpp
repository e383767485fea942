/*
 * Checks what a new activity state holds and when its setters emit their change signals. Each test
 * makes its own state, so nothing carries over between tests. The signal tests put a QSignalSpy on
 * one signal, call the setter and count the emissions. The rule they pin down is that a setter
 * stays silent when the new value equals the old one, while assigning the stop callback emits even
 * when the new callback does the same as the old.
 */
#include "app/RecordingActivityState.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using DisplayPhase = RecordingActivityState::DisplayPhase;

Q_DECLARE_METATYPE(RecordingActivityState::DisplayPhase)

class TestRecordingActivityState : public QObject {
    Q_OBJECT
private slots:
    void freshStateIsHiddenAndEmpty() {
        RecordingActivityState state;
        QCOMPARE(state.phase(), DisplayPhase::hidden());
        QVERIFY(state.liveTranscript().isEmpty());
        QVERIFY(!state.recordingStartedAt());
        QVERIFY(!state.languageTag());
        QVERIFY(!state.isOffline());
        QVERIFY(!state.recordingDurationLimit());
        QVERIFY(!state.onStop() && !state.onCancel() && !state.onRetry());
    }

    void phaseNotifiesOnlyOnRealChange_data() {
        QTest::addColumn<DisplayPhase>("first");
        QTest::addColumn<DisplayPhase>("second");
        QTest::addColumn<bool>("notifies");
        QTest::newRow("same error")
            << DisplayPhase::error("No network") << DisplayPhase::error("No network") << false;
        QTest::newRow("other error message")
            << DisplayPhase::error("No network") << DisplayPhase::error("Timed out") << true;
        QTest::newRow("notice differs in isError")
            << DisplayPhase::notice("Done", false) << DisplayPhase::notice("Done", true) << true;
        QTest::newRow("done and working with one message")
            << DisplayPhase::done("Pasted") << DisplayPhase::working("Pasted") << true;
        QTest::newRow("recording twice")
            << DisplayPhase::recording() << DisplayPhase::recording() << false;
    }
    void phaseNotifiesOnlyOnRealChange() {
        QFETCH(DisplayPhase, first);
        QFETCH(DisplayPhase, second);
        QFETCH(bool, notifies);
        RecordingActivityState state;
        state.setPhase(first);
        // The spy is attached after the first phase is set, so that change is not counted and the
        // count belongs to the second call alone.
        QSignalSpy changed(&state, &RecordingActivityState::phaseChanged);
        state.setPhase(second);
        QCOMPARE(changed.count(), notifies ? 1 : 0);
        QCOMPARE(state.phase(), second);
    }

    void optionalsCompareAbsentAndPresent() {
        RecordingActivityState state;
        QSignalSpy tag(&state, &RecordingActivityState::languageTagChanged);
        state.setLanguageTag(std::nullopt);
        QCOMPARE(tag.count(), 0);
        state.setLanguageTag(QString()); // absent and present (even empty) differ
        QCOMPARE(tag.count(), 1);
        state.setLanguageTag(QString());
        QCOMPARE(tag.count(), 1);

        QSignalSpy limit(&state, &RecordingActivityState::recordingDurationLimitChanged);
        state.setRecordingDurationLimit(300.0);
        state.setRecordingDurationLimit(300.0);
        QCOMPARE(limit.count(), 1);
        // NaN never equals itself, so a plain comparison sees a change each time. The count goes
        // from 1 for the two equal 300.0 calls to 3 after two NaN calls.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        state.setRecordingDurationLimit(nan);
        state.setRecordingDurationLimit(nan);
        QCOMPARE(limit.count(), 3);

        QSignalSpy started(&state, &RecordingActivityState::recordingStartedAtChanged);
        const QDateTime at = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
        state.setRecordingStartedAt(at);
        // QDateTime compares instants, so the same moment written one hour off UTC counts as equal
        // and emits nothing.
        state.setRecordingStartedAt(at.toOffsetFromUtc(3600)); // the same instant
        QCOMPARE(started.count(), 1);

        QSignalSpy offline(&state, &RecordingActivityState::isOfflineChanged);
        // A new state is already not offline, so only the second call is a change.
        state.setOffline(false);
        state.setOffline(true);
        QCOMPARE(offline.count(), 1);

        QSignalSpy transcript(&state, &RecordingActivityState::liveTranscriptChanged);
        // A null string equals the empty transcript of a new state.
        state.setLiveTranscript(QString());
        QCOMPARE(transcript.count(), 0);
    }

    void everyCallbackAssignmentNotifies() {
        RecordingActivityState state;
        QSignalSpy stop(&state, &RecordingActivityState::onStopChanged);
        int calls = 0;
        state.setOnStop([&] { ++calls; });
        state.setOnStop([&] { ++calls; });
        QCOMPARE(stop.count(), 2);
        // Both callbacks raise the same counter, so 1 instead of 2 shows that the second
        // assignment replaced the first and did not add to it.
        state.onStop()();
        QCOMPARE(calls, 1);
    }
};

QTEST_GUILESS_MAIN(TestRecordingActivityState)
#include "tst_RecordingActivityState.moc"
