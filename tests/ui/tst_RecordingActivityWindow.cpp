/*
 * Tests the life and the geometry of the panel that RecordingActivityWindow shows for a
 * RecordingActivityState. showIfNeeded() builds the panel, a change of phase fits it to a new
 * width, and hide() slides it away and drops it. Frames are compared with restingFrame() once the
 * animation has ended, with time limits taken from the window's own durations. In each test the
 * state and the levels are declared before the window that is built on them, so they outlive it.
 */
#include "audio/AudioLevels.h"
#include "ui/FontLoader.h"
#include "ui/pill/RecordingActivityWindow.h"
#include "ui/pill/StopButton.h"

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using DisplayPhase = RecordingActivityState::DisplayPhase;

namespace {

// The time of the show animation plus 200 ms of slack for a slow machine.
constexpr int settle = RecordingActivityWindow::showDurationMs + 200;

// Where a panel of this width rests on the test screen.
QRect restingFrame(int width) {
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    // Centred, with the top 102 pixels above the lower edge of the available area, so the panel
    // reaches 12 pixels past it. With an area from 0 to 1000 the top is at 898 and the bottom at
    // 1012.
    return {visible.x() + (visible.width() - width) / 2,
            visible.y() + visible.height() - 36 + 48 - 114, width, 114};
}

} // namespace

class TestRecordingActivityWindow : public QObject {
    Q_OBJECT
private slots:
    // Some widths follow from the text, so the fonts must be there before a panel is measured.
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
        // A second call while the panel is up must keep it and not build another.
        window.showIfNeeded();
        QCOMPARE(window.panel(), panel);
        QCOMPARE(panel->objectName(), QStringLiteral("mrv.window.pill"));
        QVERIFY(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(panel->testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(!panel->windowFlags().testFlag(Qt::WindowTransparentForInput));
        QVERIFY(panel->testAttribute(Qt::WA_TranslucentBackground)); // composited: a shadow,
        QVERIFY(panel->mask().isEmpty());                            // no cut-out

        // 404 + 56, or wider when the text is: the stop button is never cut off.
        const int width = std::max(460, window.view()->capsuleNaturalWidth());
        QTRY_COMPARE_WITH_TIMEOUT(panel->geometry(), restingFrame(width), settle);
        auto* stop = panel->findChild<StopButton*>();
        // mapTo() turns the button's corner into panel coordinates, however deeply it is nested,
        // so the whole button is checked against the panel.
        QVERIFY(panel->rect().contains(QRect(stop->mapTo(panel, QPoint()), stop->size())));
        QTRY_COMPARE(panel->windowOpacity(), 1.0);
    }

    void panelFollowsThePhaseWidth() {
        RecordingActivityState state;
        state.setPhase(DisplayPhase::recording());
        AudioLevels levels;
        RecordingActivityWindow window(state, levels);
        window.showIfNeeded();
        QTRY_COMPARE_WITH_TIMEOUT(window.panel()->geometry(), restingFrame(416), settle);

        state.setPhase(DisplayPhase::error(QString(40, 'e')));
        QTRY_COMPARE_WITH_TIMEOUT(window.panel()->geometry(), restingFrame(436), settle);
        state.setPhase(DisplayPhase::done(QString(20, 'd')));
        QTRY_COMPARE_WITH_TIMEOUT(window.panel()->geometry(), restingFrame(276), settle);

        state.setPhase(DisplayPhase::uploading());
        QTRY_COMPARE_WITH_TIMEOUT(window.panel()->geometry(), restingFrame(224), settle);
        state.setPhase(DisplayPhase::cancelled()); // the same width: the frame stays
        // Compared without waiting, as no animation is due between equal widths.
        QCOMPARE(window.panel()->geometry(), restingFrame(224));

        state.setPhase(DisplayPhase::hidden()); // never fitted
        // Waits longer than a fit would take, so that a wrongly started one would have changed the
        // frame by now.
        QTest::qWait(RecordingActivityWindow::fitDurationMs + 50);
        QCOMPARE(window.panel()->geometry(), restingFrame(224));
    }

    void hideSlidesAwayOnceAndSilencesTheLevels() {
        RecordingActivityState state;
        state.setPhase(DisplayPhase::transcribing());
        AudioLevels levels;
        // A level above silence, so that the reset checked at the end makes a visible difference.
        levels.push(0.8f);
        RecordingActivityWindow window(state, levels);
        window.hide(); // no panel: nothing
        QVERIFY(!window.isHideAnimating());

        window.showIfNeeded();
        QTest::qWait(settle);
        // window.panel() turns null when the window lets go of the panel; this pointer shows when
        // the widget itself is destroyed, which may come later.
        QPointer<QWidget> panel = window.panel();
        window.hide();
        QVERIFY(window.isHideAnimating());
        // Neither this second hide() nor the show after it may restart or stop the slide: the
        // panel still has to be gone within the time of a single one.
        window.hide();
        window.showIfNeeded(); // while hiding: only to the front
        QCOMPARE(window.panel(), panel.data());
        QTRY_VERIFY_WITH_TIMEOUT(!window.panel(), RecordingActivityWindow::hideDurationMs + 300);
        QVERIFY(!window.isHideAnimating());
        QCOMPARE(levels.samples(), AudioLevels::silence());
        QTRY_VERIFY(!panel);

        window.showIfNeeded(); // a new panel for the next run
        QVERIFY(window.panel());
    }
};

QTEST_MAIN(TestRecordingActivityWindow)
#include "tst_RecordingActivityWindow.moc"
