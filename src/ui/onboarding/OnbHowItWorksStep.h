#pragma once

#include "ui/onboarding/OnboardingPage.h"

#include <functional>

class OnboardingCoordinator;
class OnboardingPrimaryButton;

// The basics: three numbered steps beside a mock notes window being dictated into, with a
// blinking caret and a listening pill whose motion follows the clock.
class OnbHowItWorksStep : public OnboardingPage {
    Q_OBJECT
public:
    // The time in seconds since 1 January 2001 UTC, read at every redraw of the motion.
    using Clock = std::function<double()>;

    OnbHowItWorksStep(OnboardingCoordinator& coordinator, Clock clock = {},
                      QWidget* parent = nullptr);

    QAbstractButton* defaultButton() const override;

private:
    OnboardingPrimaryButton* m_continue = nullptr;
};
