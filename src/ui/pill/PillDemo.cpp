/*
 * Plays a fixed list of steps through the real activity state and presenter. show puts one step
 * into the state, tells the app phase callback, and sets timers that report the step and later
 * call show with the next index. A separate timer feeds made-up levels while a recording step is
 * up. The chain ends when the index passes the list: the app phase returns to idle and finished is
 * emitted.
 */
#include "ui/pill/PillDemo.h"

#include "app/FormatRunner.h"
#include "app/RecordingActivityPresenter.h"
#include "audio/AudioLevels.h"
#include "audio/RecordingError.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {

using DisplayPhase = RecordingActivityState::DisplayPhase;

constexpr int levelIntervalMs = 60;
// Wait before stepShown. It is shorter than the shortest hold, 1200 ms, so a step is reported
// before it ends.
constexpr int settleMs = 450;
// Pause between hiding the pill and the next step.
constexpr int gapMs = 600;

} // namespace

QList<PillDemo::Step> PillDemo::steps() {
    const QString error = QStringLiteral("Upload failed. Check your connection.");
    // Taken from the real failure, so the demo shows the wording a user would get.
    const QString longError = RecordingFailure{RecordingError::inputDeviceLost, {}}.message();
    return {
        {.name = "recording",
         .appPhase = AppPhase::recording(),
         .pill = DisplayPhase::recording(),
         .holdMs = 3000},
        {.name = "recording-offline",
         .appPhase = AppPhase::recording(),
         .pill = DisplayPhase::recording(),
         .offline = true,
         .holdMs = 2500},
        {.name = "recording-limit",
         .appPhase = AppPhase::recording(),
         .pill = DisplayPhase::recording(),
         .durationLimit = 300.0,
         .holdMs = 2500},
        {.name = "recording-transcript",
         .appPhase = AppPhase::recording(),
         .pill = DisplayPhase::recording(),
         .liveTranscript = "Let's meet tomorrow at ten and go over the launch plan together, "
                           "then send the notes to everyone on the team",
         .holdMs = 2500},
        {.name = "uploading",
         .appPhase = AppPhase::uploading(),
         .pill = DisplayPhase::uploading(),
         .holdMs = 1500},
        {.name = "transcribing",
         .appPhase = AppPhase::transcribing(),
         .pill = DisplayPhase::transcribing(),
         .holdMs = 1500},
        {.name = "refining",
         .appPhase = AppPhase::refining(),
         .pill = DisplayPhase::refining(),
         .holdMs = 1500},
        {.name = "done",
         .appPhase = AppPhase::idle(),
         .pill = DisplayPhase::done("Pasted into Text Editor"),
         .holdMs = 1400,
         .hideAfter = true},
        {.name = "cancelled",
         .appPhase = AppPhase::idle(),
         .pill = DisplayPhase::cancelled(),
         .holdMs = 1200,
         .hideAfter = true},
        {.name = "error",
         .appPhase = AppPhase::error(error),
         .pill = DisplayPhase::error(error),
         .holdMs = 6000,
         .hideAfter = true},
        {.name = "error-long",
         .appPhase = AppPhase::error(longError),
         .pill = DisplayPhase::error(longError),
         .holdMs = 6000,
         .hideAfter = true},
        {.name = "working",
         .appPhase = AppPhase::idle(),
         .pill = DisplayPhase::working("Formatting with Summarize…"),
         .holdMs = 1500},
        {.name = "notice",
         .appPhase = AppPhase::idle(),
         .pill = DisplayPhase::notice("Formatted and pasted", false),
         .holdMs = 2400,
         .hideAfter = true},
        {.name = "notice-error",
         .appPhase = AppPhase::idle(),
         .pill = DisplayPhase::notice("No text selected", true),
         .holdMs = 4000,
         .hideAfter = true},
        {.name = "notice-nothing-selected",
         .appPhase = AppPhase::idle(),
         .pill = DisplayPhase::notice(FormatRunner::nothingSelectedMessage(3), true),
         .holdMs = 4000,
         .hideAfter = true},
        {.name = "notice-format-gone",
         .appPhase = AppPhase::idle(),
         .pill = DisplayPhase::notice(FormatRunner::formatGoneMessage(5), true),
         .holdMs = 4000,
         .hideAfter = true},
        {.name = "notice-service-error",
         .appPhase = AppPhase::idle(),
         .pill = DisplayPhase::notice(
             "Murvane: The selected text is longer than this format accepts. Shorten the "
             "selection to at most 20,000 characters and try the format again. (HTTP 413)",
             true),
         .holdMs = 4000,
         .hideAfter = true},
    };
}

PillDemo::PillDemo(RecordingActivityState& state, RecordingActivityPresenter& pill,
                   AudioLevels& levels, std::function<void(const AppPhase&)> onAppPhase,
                   QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_pill(pill)
    , m_levels(levels)
    , m_onAppPhase(std::move(onAppPhase))
    , m_steps(steps()) {
    m_levelTimer.setInterval(levelIntervalMs);
    connect(&m_levelTimer, &QTimer::timeout, this, [this] {
        ++m_tick;
        // The product of the two sines lies between -1 and 1, so the level lies between 0 and 1
        // and swells unevenly; the clamp only catches rounding. At tick 1 it is about 0.53. The
        // tick is not reset between steps, so the wave carries on.
        const double speech = 0.5 + 0.5 * std::sin(m_tick * 0.45) * std::sin(m_tick * 0.13);
        m_levels.push(static_cast<float>(std::clamp(speech, 0.0, 1.0)));
    });
}

// Call it once per run, as each call begins its own chain of timers.
void PillDemo::start() {
    show(0);
}

void PillDemo::show(int index) {
    // Also the way out for an empty list. The callback is optional, so it is tested before each
    // use.
    if (index >= m_steps.size()) {
        m_levelTimer.stop();
        if (m_onAppPhase)
            m_onAppPhase(AppPhase::idle());
        emit finished();
        return;
    }
    // The reference is used only within this call; the timers capture the index and look the step
    // up again in m_steps, which does not change after construction.
    const Step& step = m_steps[index];
    if (step.pill == DisplayPhase::recording()) {
        // A fresh start time for each recording step, so its elapsed time begins at zero.
        m_state.setRecordingStartedAt(QDateTime::currentDateTimeUtc());
        m_state.setLanguageTag(QStringLiteral("en"));
        // Set on each recording step, even to the defaults, so the offline flag or the 300 limit
        // of one step does not leak into the next. Steps of other kinds leave them as they were.
        m_state.setOffline(step.offline);
        m_state.setRecordingDurationLimit(step.durationLimit);
        m_levelTimer.start();
    } else {
        m_levelTimer.stop();
    }
    // Set on every step, so an empty transcript clears the one before. It precedes setPhase, so
    // whatever reacts to the phase finds this step's values in place.
    m_state.setLiveTranscript(step.liveTranscript);
    m_state.setPhase(step.pill);
    if (m_onAppPhase)
        m_onAppPhase(step.appPhase);
    // Called on every step, because one with hideAfter has hidden the pill before the next begins.
    m_pill.showIfNeeded();
    QTimer::singleShot(settleMs, this,
                       [this, index] { emit stepShown(index, m_steps[index].name); });
    // The hold counts from now and includes the settling time. A step held 1200 ms with hideAfter
    // hands over after 1200 + 600 = 1800 ms. With this as the context, pending timers lapse if the
    // demo is destroyed.
    QTimer::singleShot(step.holdMs, this, [this, index] {
        if (!m_steps[index].hideAfter) {
            show(index + 1);
            return;
        }
        m_state.setPhase(DisplayPhase::hidden());
        m_pill.hide();
        QTimer::singleShot(gapMs, this, [this, index] { show(index + 1); });
    });
}
