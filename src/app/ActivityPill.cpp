/*
 * Sets the phase first and then has the presenter, if there is one, show or hide its window.
 * Showing a phase leaves a pending timer running, so a caller that wants the pill to go away calls
 * dismissAfter() after show().
 */
#include "app/ActivityPill.h"

#include "app/RecordingActivityPresenter.h"

#include <QPointer>

ActivityPill::ActivityPill(OneShotTimers& timers, QObject* parent)
    : QObject(parent)
    , m_timers(timers) {}

void ActivityPill::setPresenter(RecordingActivityPresenter* presenter) {
    m_presenter = presenter;
}

void ActivityPill::show(const RecordingActivityState::DisplayPhase& phase) {
    m_state.setPhase(phase);
    if (m_presenter)
        m_presenter->showIfNeeded();
}

void ActivityPill::dismissAfter(Duration delay, Kind shownKind, std::function<void()> afterHide) {
    cancelDismiss();
    const QPointer<ActivityPill> self(this);
    // The handle stays alive until it is replaced, so the timer is never destroyed while it
    // runs its own action.
    m_dismiss = m_timers.start(delay, [self, shownKind, afterHide = std::move(afterHide)] {
        if (!self)
            return;
        // Set before the kind is compared, so a timer that leaves the pill alone no longer counts
        // as pending either.
        self->m_dismissFired = true;
        // An error timer that fires while a recording is shown stops here, and its afterHide does
        // not run.
        if (self->m_state.phase().kind() != shownKind)
            return;
        self->hide();
        if (afterHide)
            afterHide();
    });
    m_dismissFired = false;
}

void ActivityPill::cancelDismiss() {
    m_dismiss.reset();
    m_dismissFired = false;
}

void ActivityPill::hide() {
    m_state.setPhase(RecordingActivityState::DisplayPhase::hidden());
    if (m_presenter)
        m_presenter->hide();
}
