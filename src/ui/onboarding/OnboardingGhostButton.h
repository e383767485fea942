#pragma once

#include "ui/onboarding/OnboardingButton.h"

// The borderless button of an onboarding page ("← Back", the skips): inkSoft text, ink with a
// faint black ground under the pointer.
class OnboardingGhostButton : public OnboardingButton {
    Q_OBJECT
public:
    OnboardingGhostButton(const QString& title, std::function<void()> action,
                          QWidget* parent = nullptr);

protected:
    Look look() const override;
};
