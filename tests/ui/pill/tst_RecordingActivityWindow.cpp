#include "audio/AudioLevels.h"
#include "ui/FontLoader.h"
#include "ui/pill/PillMetrics.h"
#include "ui/pill/RecordingActivityWindow.h"

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using DisplayPhase = RecordingActivityState::DisplayPhase;

namespace {

// How long an animation may take to end on a busy machine: a bound for failing, not a wait.
constexpr int settle = 10000;

// Where a panel of this width rests on the test screen.
QRect restingFrame(int width) {
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    return {visible.x() + (visible.width() - width) / 2,
            visible.y() + visible.height() - 36 + 48 - 114, width, 114};
}

// The capsule leaves the side bleed free for its shadow.
bool keepsTheBleed(const RecordingActivityWindow& window) {
    const QRect capsule = window.view()->capsuleGeometry();
    const int panelWidth = window.panel()->width();
    return capsule.left() >= RecordingActivityWindow::bleedH &&
           panelWidth - capsule.right() - 1 >= RecordingActivityWindow::bleedH;
}

} // namespace

class TestRecordingActivityWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { FontLoader::registerBundledFonts(); }

    void showBuildsOneNonActivatingPanel() {
        RecordingActivityState state;
        state.setPhase(DisplayPhase::recording());
        state.setOffline(true);
        AudioLevels levels;
        RecordingActivityWindow window(state, levels);
        QVERIFY(!window.panel());

        window.showIfNeeded();
        QWidget* panel = window.panel();
        QVERIFY(panel);
        window.showIfNeeded();
        QCOMPARE(window.panel(), panel);
        QCOMPARE(panel->objectName(), QStringLiteral("mrv.window.pill"));
        QVERIFY(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(panel->testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(!panel->windowFlags().testFlag(Qt::WindowTransparentForInput));
        QVERIFY(panel->testAttribute(Qt::WA_TranslucentBackground)); // composited: a shadow,
        QVERIFY(panel->mask().isEmpty());                            // no cut-out

        // The offline row is wider than its 404: the panel takes the row and the bleed.
        QTRY_COMPARE_WITH_TIMEOUT(panel->geometry(), restingFrame(564), settle);
        QCOMPARE(window.view()->capsuleGeometry().width(), 508);
        QVERIFY(keepsTheBleed(window));
        QTRY_COMPARE(panel->windowOpacity(), 1.0);
    }

    void panelFollowsThePhaseWidth() {
        RecordingActivityState state;
        state.setPhase(DisplayPhase::recording());
        AudioLevels levels;
        RecordingActivityWindow window(state, levels);
        window.showIfNeeded();
        QTRY_COMPARE_WITH_TIMEOUT(window.panel()->geometry(), restingFrame(458), settle);
        QVERIFY(keepsTheBleed(window)); // the row is wider than its 360

        state.setPhase(DisplayPhase::error(QString(40, 'e')));
        const int errorWidth = int(PillMetrics::idealWidth(state, state.phase()));
        QVERIFY(errorWidth > 380 && errorWidth < PillMetrics::messageMaxWidth); // shown whole
        QTRY_COMPARE_WITH_TIMEOUT(window.panel()->geometry(), restingFrame(errorWidth + 56),
                                  settle);
        QTRY_VERIFY(window.view()->capsuleGeometry().width() <= errorWidth);
        QVERIFY(keepsTheBleed(window));
        state.setPhase(DisplayPhase::done(QString(20, 'd')));
        // A done message is one natural line: its row, 4 wider than 220, widens the panel.
        QTRY_COMPARE_WITH_TIMEOUT(window.panel()->geometry(), restingFrame(280), settle);
        QVERIFY(keepsTheBleed(window));

        state.setPhase(DisplayPhase::uploading());
        QTRY_COMPARE_WITH_TIMEOUT(window.panel()->geometry(), restingFrame(224), settle);
        state.setPhase(DisplayPhase::cancelled()); // the same width: the frame stays
        QCOMPARE(window.panel()->geometry(), restingFrame(224));

        QTRY_VERIFY_WITH_TIMEOUT(!window.isAnimating(), settle);
        state.setPhase(DisplayPhase::hidden()); // never fitted
        QCoreApplication::processEvents();
        QVERIFY(!window.isAnimating());
        QCOMPARE(window.panel()->geometry(), restingFrame(224));
    }

    void hideSlidesAwayOnceAndSilencesTheLevels() {
        RecordingActivityState state;
        state.setPhase(DisplayPhase::transcribing());
        AudioLevels levels;
        levels.push(0.8f);
        RecordingActivityWindow window(state, levels);
        window.hide(); // no panel: nothing
        QVERIFY(!window.isHideAnimating());

        window.showIfNeeded();
        QPointer<QWidget> panel = window.panel();
        QTRY_VERIFY_WITH_TIMEOUT(!window.isAnimating(), settle); // it has slid in
        window.hide();
        QVERIFY(window.isHideAnimating());
        window.hide();
        QTRY_VERIFY_WITH_TIMEOUT(!window.panel(), settle);
        QVERIFY(!window.isHideAnimating());
        QCOMPARE(levels.samples(), AudioLevels::silence());
        QTRY_VERIFY(!panel);

        window.showIfNeeded(); // a new panel for the next run
        QVERIFY(window.panel());
    }

    void aHideWithoutAScreenClosesAtOnceAndSilencesTheLevels() {
        RecordingActivityState state;
        state.setPhase(DisplayPhase::transcribing());
        AudioLevels levels;
        RecordingActivityWindow window(state, levels);
        window.showIfNeeded();
        QPointer<QWidget> panel = window.panel();
        levels.push(0.8f);
        window.setScreenChooser([] { return nullptr; });
        window.hide();
        QVERIFY(!window.panel());
        QVERIFY(!window.isHideAnimating());
        QCOMPARE(levels.samples(), AudioLevels::silence());
        QTRY_VERIFY(!panel);

        window.showIfNeeded(); // no screen: nothing is kept
        QVERIFY(!window.panel());
    }

    void aShowDuringTheHideSlidesThePillBackIn() {
        RecordingActivityState state;
        state.setPhase(DisplayPhase::transcribing());
        AudioLevels levels;
        levels.push(0.8f);
        RecordingActivityWindow window(state, levels);
        window.showIfNeeded();
        QPointer<QWidget> panel = window.panel();
        QTRY_VERIFY_WITH_TIMEOUT(!window.isAnimating(), settle); // it has slid in
        window.hide();
        QTRY_VERIFY(panel->windowOpacity() < 1.0); // on its way out

        state.setPhase(DisplayPhase::recording()); // the next dictation starts
        window.showIfNeeded();
        QVERIFY(!window.isHideAnimating());
        QTRY_VERIFY_WITH_TIMEOUT(!window.isAnimating(), settle); // back in; the hide never ends
        QCoreApplication::processEvents();
        QCOMPARE(window.panel(), panel.data());
        QTRY_COMPARE_WITH_TIMEOUT(panel->geometry(), restingFrame(458), settle);
        QCOMPARE(panel->windowOpacity(), 1.0);
        QVERIFY(panel->isVisible());
        QVERIFY(levels.samples() != AudioLevels::silence());
    }
};

QTEST_MAIN(TestRecordingActivityWindow)
#include "tst_RecordingActivityWindow.moc"
