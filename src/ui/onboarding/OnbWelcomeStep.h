#pragma once

#include "ui/onboarding/OnboardingPage.h"

class OnboardingCoordinator;
class OnboardingPrimaryButton;

// The first page: the mark, the promise, three claims and "Get started".
class OnbWelcomeStep : public OnboardingPage {
    Q_OBJECT
public:
    explicit OnbWelcomeStep(OnboardingCoordinator& coordinator, QWidget* parent = nullptr);

    QAbstractButton* defaultButton() const override;

    // The version the caption names: the build's, or "1.0" when it has none.
    static QString appVersion(const QString& buildVersion);

private:
    OnboardingPrimaryButton* m_start = nullptr;
};
