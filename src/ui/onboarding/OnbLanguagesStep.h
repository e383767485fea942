#pragma once

#include "ui/onboarding/OnboardingPage.h"

class AppSettings;
class LanguageMultiSelectField;
class OnboardingCoordinator;
class OnboardingPrimaryButton;
class SelectedLanguagePills;

// The languages page: the picker field and the chosen languages as pills; "Continue" needs at
// least one language.
class OnbLanguagesStep : public OnboardingPage {
    Q_OBJECT
public:
    OnbLanguagesStep(OnboardingCoordinator& coordinator, AppSettings& settings,
                     QWidget* parent = nullptr);

    QAbstractButton* defaultButton() const override;
    LanguageMultiSelectField* field() const { return m_field; }
    SelectedLanguagePills* pills() const { return m_pills; }

private:
    AppSettings& m_settings;
    LanguageMultiSelectField* m_field = nullptr;
    SelectedLanguagePills* m_pills = nullptr;
    OnboardingPrimaryButton* m_continue = nullptr;
};
