/*
 * Builds, moves and tears down the floating panel around a recording view. showIfNeeded builds
 * panel and view below the visible area and slides them up; hide slides them down and finishHide
 * then drops both, so the next show starts afresh. In between, the view reports phases through a
 * callback to fit, which animates to the new width. Slide and fade run as two separate animations,
 * and m_hideAnimating decides whether a show, a hide or a fit may act on the panel.
 */
#include "ui/pill/RecordingActivityWindow.h"

#include "audio/AudioLevels.h"
#include "platform/CompositingManager.h"
#include "ui/pill/PillMetrics.h"
#include "ui/pill/PillStyle.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString pillIdentifier = QStringLiteral("mrv.window.pill");

// The frame moved down out of sight: its top edge 12 pixels under the visible area.
QRect belowVisible(const QRect& visible, QRect frame) {
    // With a visible area starting at y 0 and 1080 high, the top goes to 1092. The sum is used
    // because QRect::bottom() is one less than y plus height.
    frame.moveTop(visible.y() + visible.height() + 12);
    return frame;
}

} // namespace

RecordingActivityWindow::RecordingActivityWindow(RecordingActivityState& state, QObject* parent)
    : RecordingActivityWindow(state, AudioLevels::shared(), parent) {}

RecordingActivityWindow::RecordingActivityWindow(RecordingActivityState& state, AudioLevels& levels,
                                                 QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_levels(levels) {}

RecordingActivityWindow::~RecordingActivityWindow() {
    // The panel has no parent widget, so nothing else deletes it with this object. Its view,
    // layout and animations go with it as its children.
    delete m_panel;
}

void RecordingActivityWindow::setClock(RecordingActivityView::Clock clock) {
    // Kept as well as passed on: a panel built by a later show takes the clock from here.
    m_clock = std::move(clock);
    if (m_view && m_clock)
        m_view->setClock(m_clock);
}

int RecordingActivityWindow::panelWidth(const RecordingActivityState::DisplayPhase& phase) const {
    const int ideal = static_cast<int>(std::lround(PillMetrics::idealWidth(m_state, phase)));
    // A row wider than the estimate widens the panel rather than cutting off the buttons; the
    // bleed stays on both sides for the shadow.
    const int pill = m_view ? std::max(ideal, m_view->capsuleNaturalWidth()) : ideal;
    // An ideal width of 200 with a capsule that needs 230 gives 230 + 56 = 286.
    return pill + 2 * bleedH;
}

QScreen* RecordingActivityWindow::chooseScreen() const {
    if (m_screenChooser)
        return m_screenChooser();
    // screenAt finds nothing when the pointer lies outside the screens' areas; the primary screen
    // then stands in.
    if (QScreen* underCursor = QGuiApplication::screenAt(QCursor::pos()))
        return underCursor;
    return QGuiApplication::primaryScreen();
}

QRect RecordingActivityWindow::restingFrame(const QRect& visible, int width) const {
    const int bottom = visible.y() + visible.height();
    const int x = visible.x() + (visible.width() - width) / 2;
    // The transparent bleed may hang below the visible area so that the pill itself keeps the
    // margin. For a height of 1080 the panel's top is 1080 - 36 + 48 - 114 = 978 and its bottom
    // 1092; less the bleed of 48, the pill ends at 1044, 36 above the edge.
    return {x, bottom - bottomMargin + bleedBottom - panelHeight, width, panelHeight};
}

void RecordingActivityWindow::showIfNeeded() {
    // Tested before the plain panel check, since the panel also exists while it slides out and
    // raising it would not stop the hide.
    if (m_panel && m_hideAnimating) {
        slideBackIn();
        return;
    }
    if (m_panel) {
        m_panel->raise();
        return;
    }
    QScreen* screen = chooseScreen();
    if (!screen)
        return;

    // Read once per panel: without a compositing manager the translucent background has nothing to
    // blend with, so the view is told to use its opaque fallback instead.
    const bool composited = CompositingManager::isRunning();
    auto* panel =
        new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                 Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint);
    panel->setObjectName(pillIdentifier);
    panel->setAccessibleName(pillIdentifier);
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    panel->setAttribute(Qt::WA_TranslucentBackground, composited);
    panel->setFocusPolicy(Qt::NoFocus);

    // After finishHide the panel waits for its deferred deletion and can outlive this object, so
    // the view's callback checks the pointer first.
    QPointer<RecordingActivityWindow> self(this);
    auto* view = new RecordingActivityView(
        m_state, m_levels, bleedTop, bleedBottom, bleedH,
        [self](const RecordingActivityState::DisplayPhase& phase) {
            if (self)
                self->fit(phase);
        },
        panel);
    if (m_clock)
        view->setClock(m_clock);
    view->setOpaqueFallback(!composited);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    // Set before the measuring and animating below: panelWidth reads m_view to fit a wide row, and
    // animate works on m_panel.
    m_panel = panel;
    m_view = view;

    const int width = panelWidth(m_state.phase());
    const QRect visible = screen->availableGeometry();
    const QRect resting = restingFrame(visible, width);

    // Position and opacity are set before show, so the panel does not flash at its resting place
    // before the slide begins.
    panel->setGeometry(belowVisible(visible, resting));
    panel->setWindowOpacity(0.0);
    panel->show();
    panel->raise();

    animateOpacity(1.0, showDurationMs, PillStyle::easeOut());
    animateFrame(resting, showDurationMs, PillStyle::easeOut());
}

bool RecordingActivityWindow::isAnimating() const {
    const auto running = [](const QPointer<QPropertyAnimation>& animation) {
        return animation && animation->state() == QAbstractAnimation::Running;
    };
    return running(m_frameAnimation) || running(m_fadeAnimation);
}

void RecordingActivityWindow::hide() {
    if (!m_panel || m_hideAnimating)
        return;
    // Set before anything else, so a fit arriving during the slide cannot pull the panel back up
    // and a second hide returns at once.
    m_hideAnimating = true;
    QScreen* screen = chooseScreen();
    if (!screen) {
        finishHide();
        return;
    }
    const QRect target = belowVisible(screen->availableGeometry(), m_panel->geometry());

    QPointer<RecordingActivityWindow> self(this);
    // The end of the fade closes the panel; the slide takes the same time. The flag is checked
    // again because a show in the meantime clears it, and the returned panel must then stay.
    connect(animateOpacity(0.0, hideDurationMs, PillStyle::easeIn()), &QAbstractAnimation::finished,
            this, [self] {
                if (self && self->m_hideAnimating)
                    self->finishHide();
            });
    animateFrame(target, hideDurationMs, PillStyle::easeIn());
}

void RecordingActivityWindow::slideBackIn() {
    // Cleared first, so the replaced hide can no longer close the panel and fit works again. Both
    // new animations continue from the current opacity and position.
    m_hideAnimating = false;
    m_panel->raise();
    animateOpacity(1.0, showDurationMs, PillStyle::easeOut());
    if (QScreen* screen = chooseScreen())
        animateFrame(restingFrame(screen->availableGeometry(), panelWidth(m_state.phase())),
                     showDurationMs, PillStyle::easeOut());
}

void RecordingActivityWindow::finishHide() {
    m_panel->close();
    // Deferred because this can run inside the finished signal of an animation that the panel
    // owns. The pointers are cleared now, so a show before the deletion builds a new panel.
    m_panel->deleteLater();
    m_panel = nullptr;
    m_view = nullptr;
    m_hideAnimating = false;
    m_levels.setSamples(AudioLevels::silence());
}

void RecordingActivityWindow::fit(const RecordingActivityState::DisplayPhase& phase) {
    // The hidden phase keeps the panel's present width, and a panel on its way out is left to
    // finish its slide.
    if (!m_panel || m_hideAnimating ||
        phase.kind() == RecordingActivityState::DisplayPhase::Kind::hidden)
        return;
    QScreen* screen = chooseScreen();
    if (!screen)
        return;
    const int width = panelWidth(phase);
    const QRect target = restingFrame(screen->availableGeometry(), width);
    // Compared with where the panel stands now, not where it is heading: a fit during the slide in
    // replaces that slide with a shorter one to the same or a new target.
    if (m_panel->geometry() != target)
        animateFrame(target, fitDurationMs, PillStyle::easeInOut());
}

QPropertyAnimation* RecordingActivityWindow::animateOpacity(double target, int durationMs,
                                                            const QEasingCurve& curve) {
    return animate(m_fadeAnimation, "windowOpacity", target, durationMs, curve);
}

void RecordingActivityWindow::animateFrame(const QRect& target, int durationMs,
                                           const QEasingCurve& curve) {
    animate(m_frameAnimation, "geometry", target, durationMs, curve);
}

QPropertyAnimation* RecordingActivityWindow::animate(QPointer<QPropertyAnimation>& running,
                                                     const QByteArray& property,
                                                     const QVariant& target, int durationMs,
                                                     const QEasingCurve& curve) {
    // Stopping also schedules the old animation's deletion, as it was started with
    // DeleteWhenStopped. Two animations left running on one property would overwrite each other's
    // values.
    if (running)
        running->stop();
    // No start value is set, so Qt starts from the property's current value and an interrupted
    // movement goes on without a jump.
    auto* animation = new QPropertyAnimation(m_panel, property, m_panel);
    animation->setDuration(durationMs);
    animation->setEasingCurve(curve);
    animation->setEndValue(target);
    running = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}
