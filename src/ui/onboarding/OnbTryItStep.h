#pragma once

#include "app/PracticeDictation.h"
#include "ui/onboarding/OnboardingPage.h"

class AppCoordinator;
class AppSettings;
class OnboardingCoordinator;
class OnboardingPrimaryButton;
class QAbstractButton;
class QLabel;
class QPlainTextEdit;

// The last page: a practice dictation into a mock notes window, allowed before onboarding is
// complete while the page is shown; once one has run, the finish is enabled.
class OnbTryItStep : public OnboardingPage {
    Q_OBJECT
public:
    OnbTryItStep(OnboardingCoordinator& onboarding, AppCoordinator& coordinator,
                 AppSettings& settings, QWidget* parent = nullptr);
    ~OnbTryItStep() override;

    QAbstractButton* defaultButton() const override;
    QPlainTextEdit* editor() const { return m_editor; }
    QAbstractButton* recordButton() const { return m_record; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void followPhase();
    void followTried();

    OnboardingCoordinator& m_onboarding;
    AppCoordinator& m_coordinator;
    PracticeDictation m_practice;
    QAbstractButton* m_record = nullptr;
    QPlainTextEdit* m_editor = nullptr;
    QLabel* m_placeholder = nullptr;
    QWidget* m_banner = nullptr;
    OnboardingPrimaryButton* m_finish = nullptr;
};
