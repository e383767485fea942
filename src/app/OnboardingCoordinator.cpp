/*
 * Keeps the first-run state and moves between the pages. The setters share assign(), which
 * compares, stores and then notifies. advance() and back() go through stepFromRaw(), which stops
 * them at either end, and finish() writes the outcome to the settings before handing over.
 */
#include "app/OnboardingCoordinator.h"

#include "app/AppSettings.h"

// Relies on the steps being numbered from 0 without gaps and on stepCount matching them; a new
// step must raise stepCount or the last page becomes unreachable.
std::optional<OnboardingCoordinator::Step> OnboardingCoordinator::stepFromRaw(int raw) {
    if (raw < 0 || raw >= stepCount)
        return std::nullopt;
    return static_cast<Step>(raw);
}

// Welcome is 0 and not counted, so a step's raw value is the number in its caption: languages is 5
// and reads "Step 5 of 8". The numbers are written out, so adding or moving a page means editing
// them here.
QString OnboardingCoordinator::eyebrow(Step step) {
    switch (step) {
    case Step::welcome:
        return {};
    case Step::signIn:
        return QStringLiteral("Step 1 of 8 · Account");
    case Step::howItWorks:
        return QStringLiteral("Step 2 of 8 · The basics");
    case Step::microphone:
        return QStringLiteral("Step 3 of 8 · Permission");
    case Step::accessibility:
        return QStringLiteral("Step 4 of 8 · Permission");
    case Step::languages:
        return QStringLiteral("Step 5 of 8 · Languages");
    case Step::download:
        return QStringLiteral("Step 6 of 8 · Offline models");
    case Step::shortcut:
        return QStringLiteral("Step 7 of 8 · Your shortcut");
    case Step::tryIt:
        return QStringLiteral("Step 8 of 8 · Try your first dictation");
    }
    return {};
}

OnboardingCoordinator::OnboardingCoordinator(MicrophonePermission::Status microphoneStatus,
                                             bool accessibilityTrusted,
                                             std::function<void()> onFinish, QObject* parent)
    : QObject(parent)
    , m_microphoneStatus(microphoneStatus)
    , m_accessibilityTrusted(accessibilityTrusted)
    , m_onFinish(std::move(onFinish)) {}

namespace {

// The field is stored before the signal, so a slot that reads the getter sees the new value. A
// slot that sets the same value again stops at the comparison instead of looping.
template <typename T, typename Signal>
void assign(OnboardingCoordinator* self, T& field, T value, Signal changed) {
    if (field == value)
        return;
    field = value;
    emit(self->*changed)();
}

} // namespace

void OnboardingCoordinator::setStep(Step step) {
    assign(this, m_step, step, &OnboardingCoordinator::stepChanged);
}

void OnboardingCoordinator::setSkippedAccessibility(bool skipped) {
    assign(this, m_skippedAccessibility, skipped,
           &OnboardingCoordinator::skippedAccessibilityChanged);
}

void OnboardingCoordinator::setMicrophoneStatus(MicrophonePermission::Status status) {
    assign(this, m_microphoneStatus, status, &OnboardingCoordinator::microphoneStatusChanged);
}

void OnboardingCoordinator::setAccessibilityTrusted(bool trusted) {
    assign(this, m_accessibilityTrusted, trusted,
           &OnboardingCoordinator::accessibilityTrustedChanged);
}

void OnboardingCoordinator::setTriedDictation(bool tried) {
    assign(this, m_triedDictation, tried, &OnboardingCoordinator::triedDictationChanged);
}

void OnboardingCoordinator::advance() {
    // On tryIt the raw value 8 + 1 equals stepCount, so there is no next step and nothing is
    // emitted.
    if (const auto next = stepFromRaw(static_cast<int>(m_step) + 1))
        setStep(*next);
}

void OnboardingCoordinator::back() {
    // On welcome this asks for -1, which gives no step.
    if (const auto previous = stepFromRaw(static_cast<int>(m_step) - 1))
        setStep(*previous);
}

void OnboardingCoordinator::finish(AppSettings& settings) {
    // Without the skip the output mode is left as the user had it. The flag is read only now, so
    // clearing it before the finish undoes the choice.
    if (m_skippedAccessibility)
        settings.setOutputMode(OutputMode::clipboardOnly);
    // Written before the callback, so whatever it opens already finds onboarding complete. An
    // empty callback is allowed.
    settings.setHasCompletedOnboarding(true);
    if (m_onFinish)
        m_onFinish();
}
