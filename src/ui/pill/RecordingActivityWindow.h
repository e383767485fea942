#pragma once

#include "app/RecordingActivityPresenter.h"
#include "app/RecordingActivityState.h"
#include "ui/pill/RecordingActivityView.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

class AudioLevels;
class QPropertyAnimation;
class QScreen;

// The floating panel that carries the activity pill: frameless, transparent, above other
// windows and never taking keyboard focus, at the bottom centre of the screen with the cursor.
// It slides in on show, slides out on hide (a show during the hide slides it back in), and
// follows the width each phase needs. A new panel and view are built by each show that finds
// none. GUI thread only.
class RecordingActivityWindow : public QObject, public RecordingActivityPresenter {
    Q_OBJECT
public:
    static constexpr int pillHeight = 52;
    static constexpr int bleedH = 28;
    static constexpr int bleedTop = 14;
    static constexpr int bleedBottom = 48;
    static constexpr int bottomMargin = 36;
    static constexpr int panelHeight = pillHeight + bleedTop + bleedBottom;
    static constexpr int showDurationMs = 320;
    static constexpr int hideDurationMs = 280;
    static constexpr int fitDurationMs = 220;

    explicit RecordingActivityWindow(RecordingActivityState& state, QObject* parent = nullptr);
    RecordingActivityWindow(RecordingActivityState& state, AudioLevels& levels,
                            QObject* parent = nullptr);
    ~RecordingActivityWindow() override;

    void showIfNeeded() override;
    void hide() override;

    // The panel while it exists (from a show until its hide completes).
    QWidget* panel() const { return m_panel; }
    RecordingActivityView* view() const { return m_view; }
    bool isHideAnimating() const { return m_hideAnimating; }
    // Whether the panel slides, fades or changes its width now.
    bool isAnimating() const;

    // Where the pill's recording clock reads "now" (the system clock unless set).
    void setClock(RecordingActivityView::Clock clock);
    // Where the pill finds its screen: the one under the pointer, else the primary, unless set.
    using ScreenChooser = std::function<QScreen*()>;
    void setScreenChooser(ScreenChooser chooser) { m_screenChooser = std::move(chooser); }

private:
    void fit(const RecordingActivityState::DisplayPhase& phase);
    // The pill's width (the phase's ideal width, or the capsule's own width when the row does
    // not fit in it) plus the bleed on both sides.
    int panelWidth(const RecordingActivityState::DisplayPhase& phase) const;
    QScreen* chooseScreen() const;
    QRect restingFrame(const QRect& visible, int width) const;
    void animateFrame(const QRect& target, int durationMs, const QEasingCurve& curve);
    QPropertyAnimation* animateOpacity(double target, int durationMs, const QEasingCurve& curve);
    // Runs a new animation of a panel property in place of the one in `running`.
    QPropertyAnimation* animate(QPointer<QPropertyAnimation>& running, const QByteArray& property,
                                const QVariant& target, int durationMs, const QEasingCurve& curve);
    // A show during a hide: the running hide is replaced by the slide in.
    void slideBackIn();
    void finishHide();

    RecordingActivityState& m_state;
    AudioLevels& m_levels;
    RecordingActivityView::Clock m_clock;
    ScreenChooser m_screenChooser;
    QPointer<QWidget> m_panel;
    QPointer<RecordingActivityView> m_view;
    QPointer<QPropertyAnimation> m_frameAnimation;
    QPointer<QPropertyAnimation> m_fadeAnimation;
    bool m_hideAnimating = false;
};
