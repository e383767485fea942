#pragma once

#include "platform/MicrophonePermission.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class AppSettings;

// The state of the first-run window: the page showing, what the permission pages learnt, the
// clipboard-only choice, whether the practice dictation ran, and the hand-over at the finish.
// Nothing here is stored; a new window starts with a new coordinator. Fields notify only when
// they change. GUI thread only.
class OnboardingCoordinator : public QObject {
    Q_OBJECT
public:
    enum class Step {
        welcome,
        signIn,
        howItWorks,
        microphone,
        accessibility,
        languages,
        download,
        shortcut,
        tryIt
    };
    static constexpr int stepCount = 9;

    // The step of a raw value 0..8; nothing outside.
    static std::optional<Step> stepFromRaw(int raw);
    // The caption of a numbered step ("Step 1 of 8 · Account"); empty for the welcome page.
    static QString eyebrow(Step step);

    // The permissions as read now (never prompting); `onFinish` runs at the end of finish().
    OnboardingCoordinator(MicrophonePermission::Status microphoneStatus, bool accessibilityTrusted,
                          std::function<void()> onFinish, QObject* parent = nullptr);

    Step step() const { return m_step; }
    void setStep(Step step);
    bool skippedAccessibility() const { return m_skippedAccessibility; }
    void setSkippedAccessibility(bool skipped);
    MicrophonePermission::Status microphoneStatus() const { return m_microphoneStatus; }
    void setMicrophoneStatus(MicrophonePermission::Status status);
    bool accessibilityTrusted() const { return m_accessibilityTrusted; }
    void setAccessibilityTrusted(bool trusted);
    bool triedDictation() const { return m_triedDictation; }
    void setTriedDictation(bool tried);

    // One step forward (nothing on the last) or back (nothing on the first).
    void advance();
    void back();

    // Clipboard-only output when Accessibility was skipped, onboarding marked complete, then
    // the hand-over. The coordinator's own fields stay as they are.
    void finish(AppSettings& settings);

signals:
    void stepChanged();
    void skippedAccessibilityChanged();
    void microphoneStatusChanged();
    void accessibilityTrustedChanged();
    void triedDictationChanged();

private:
    Step m_step = Step::welcome;
    bool m_skippedAccessibility = false;
    MicrophonePermission::Status m_microphoneStatus;
    bool m_accessibilityTrusted;
    bool m_triedDictation = false;
    std::function<void()> m_onFinish;
};
