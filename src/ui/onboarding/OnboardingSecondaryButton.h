#pragma once

#include "ui/onboarding/OnboardingButton.h"

// The outlined button of an onboarding page: ink on paper (cream under the pointer) with a
// cream2 outline.
class OnboardingSecondaryButton : public OnboardingButton {
    Q_OBJECT
public:
    OnboardingSecondaryButton(const QString& title, const QString& systemImage,
                              std::function<void()> action, QWidget* parent = nullptr);

protected:
    Look look() const override;
};
