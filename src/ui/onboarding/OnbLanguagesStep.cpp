#include "ui/onboarding/OnbLanguagesStep.h"

#include "app/AppSettings.h"
#include "app/OnboardingCoordinator.h"
#include "ui/onboarding/LanguageMultiSelectField.h"
#include "ui/onboarding/OnboardingGhostButton.h"
#include "ui/onboarding/OnboardingPrimaryButton.h"
#include "ui/onboarding/OnboardingStepFrame.h"
#include "ui/onboarding/SelectedLanguagePills.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

OnbLanguagesStep::OnbLanguagesStep(OnboardingCoordinator& coordinator, AppSettings& settings,
                                   QWidget* parent)
    : OnboardingPage(parent)
    , m_settings(settings) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    m_field = new LanguageMultiSelectField(settings);
    m_field->setMaximumWidth(560);
    column->addWidget(m_field, 0, Qt::AlignHCenter);
    m_pills = new SelectedLanguagePills(settings);
    m_pills->setMaximumWidth(560);
    column->addWidget(m_pills, 0, Qt::AlignLeft);
    column->addStretch();

    auto* frame = new OnboardingStepFrame(
        {OnboardingCoordinator::eyebrow(coordinator.step()),
         QStringLiteral("Which languages do you speak?"), QStringLiteral("speak"),
         QStringLiteral("Pick the languages you'd like to dictate in. We'll download offline "
                        "models for these in the next step.")},
        body, this);
    frame->addBack([&coordinator] { coordinator.back(); });
    m_continue =
        frame->addForward(QStringLiteral("Continue"), [&coordinator] { coordinator.advance(); });

    const auto follow = [this] {
        m_continue->setEnabled(!m_settings.activeLanguageCodes().isEmpty());
    };
    connect(&settings, &AppSettings::activeLanguageCodesChanged, this, follow);
    follow();
}

QAbstractButton* OnbLanguagesStep::defaultButton() const {
    return m_continue->isEnabled() ? m_continue : nullptr;
}
