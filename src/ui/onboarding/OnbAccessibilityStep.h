#pragma once

#include "ui/onboarding/OnboardingPermissionStep.h"

class KeySynthesizer;

// The Accessibility page: paste at the cursor needs synthesized keystrokes (an X11 session
// with XTEST); the page shows whether they work and offers the one skip of the onboarding,
// clipboard-only output, which the finish applies.
class OnbAccessibilityStep : public OnboardingPermissionStep {
    Q_OBJECT
public:
    OnbAccessibilityStep(OnboardingCoordinator& coordinator, KeySynthesizer& keys,
                         QWidget* parent = nullptr);

protected:
    void poll() override;
    void openSettings() override;

private:
    void follow();

    KeySynthesizer& m_keys;
    class OnboardingGhostButton* m_skip = nullptr;
};
