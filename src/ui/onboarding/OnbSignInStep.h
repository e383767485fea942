#pragma once

#include "ui/onboarding/OnboardingPage.h"

#include <qcoro/qcorotask.h>

class AccountService;
class OnboardingBusyLabel;
class OnboardingCoordinator;
class OnboardingPrimaryButton;
class QLabel;

// The account page: the account's state on one card, the sign-in through the browser, and a
// step forward by itself once a sign-in this page started has succeeded.
class OnbSignInStep : public OnboardingPage {
    Q_OBJECT
public:
    OnbSignInStep(OnboardingCoordinator& coordinator, AccountService& account,
                  QWidget* parent = nullptr);

    QAbstractButton* defaultButton() const override;

    // What "Sign in to Murvane" does.
    QCoro::Task<void> startSignIn();

private:
    void follow();

    OnboardingCoordinator& m_coordinator;
    AccountService& m_account;
    QString m_inFlightError;
    bool m_awaitingResult = false;
    bool m_wasSignedIn = false;

    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    OnboardingPrimaryButton* m_signIn = nullptr;
    OnboardingPrimaryButton* m_continue = nullptr;
    OnboardingBusyLabel* m_inFlight = nullptr;
    QLabel* m_error = nullptr;
};
