#pragma once

#include "app/OneShotTimers.h"
#include "app/RecordingActivityState.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class RecordingActivityPresenter;

// The activity pill as the coordinator drives it: its state, the window that shows it, and the
// one pending timer that will take it away. A new timer always cancels the previous one; a
// cancelled timer never touches the pill; a timer that fires hides the pill only while it
// still shows the kind of phase it was set for. GUI thread only.
class ActivityPill : public QObject {
    Q_OBJECT
public:
    using Kind = RecordingActivityState::DisplayPhase::Kind;
    using Duration = OneShotTimers::Duration;

    // How long each outcome stays before the pill hides itself.
    static constexpr Duration tooShortDismiss = std::chrono::milliseconds(900);
    static constexpr Duration cancelledDismiss = std::chrono::milliseconds(1200);
    static constexpr Duration doneDismiss = std::chrono::milliseconds(1400);
    static constexpr Duration noticeDismiss = std::chrono::milliseconds(2400);
    static constexpr Duration errorNoticeDismiss = std::chrono::milliseconds(4000);
    static constexpr Duration errorDismiss = std::chrono::milliseconds(6000);

    explicit ActivityPill(OneShotTimers& timers, QObject* parent = nullptr);

    RecordingActivityState& state() { return m_state; }
    const RecordingActivityState& state() const { return m_state; }

    // The window showing the pill; none (the default) shows nothing on screen.
    void setPresenter(RecordingActivityPresenter* presenter);

    // Shows the phase, bringing the window on screen.
    void show(const RecordingActivityState::DisplayPhase& phase);

    // Replaces the pending timer with one that, after `delay`, hides the pill if it still shows
    // a phase of kind `shownKind`, and then runs `afterHide`.
    void dismissAfter(Duration delay, Kind shownKind, std::function<void()> afterHide = {});
    // Cancels the pending timer, if any.
    void cancelDismiss();
    bool isDismissPending() const { return m_dismiss != nullptr && !m_dismissFired; }

    // Takes the pill away at once.
    void hide();

private:
    RecordingActivityState m_state;
    OneShotTimers& m_timers;
    RecordingActivityPresenter* m_presenter = nullptr;
    std::unique_ptr<OneShotTimers::Handle> m_dismiss; // doneDismissTask
    bool m_dismissFired = false;
};
