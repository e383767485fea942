#pragma once

#include "ui/onboarding/OnboardingButton.h"

// The filled button of an onboarding page: white on ink (ink2 under the pointer), ink at 40%
// while disabled, when clicks and Return do nothing. The window presses the page's enabled
// primary button on Return.
class OnboardingPrimaryButton : public OnboardingButton {
    Q_OBJECT
public:
    OnboardingPrimaryButton(const QString& title, const QString& systemImage,
                            std::function<void()> action, QWidget* parent = nullptr);

protected:
    Look look() const override;
};
