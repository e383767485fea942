/*
 * Lays out a language picker above a scrolling area of pills, both built on the same settings
 * object, which holds the chosen languages. The page keeps no copy of the choice: it listens for
 * the settings' change signal and enables or disables Continue to match.
 */
#include "ui/onboarding/OnbLanguagesStep.h"

#include "app/AppSettings.h"
#include "app/OnboardingCoordinator.h"
#include "ui/onboarding/LanguageMultiSelectField.h"
#include "ui/onboarding/OnboardingGhostButton.h"
#include "ui/onboarding/OnboardingPrimaryButton.h"
#include "ui/onboarding/OnboardingStepFrame.h"
#include "ui/onboarding/SelectedLanguagePills.h"

#include <QHBoxLayout>
#include <QScrollArea>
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
    // A stored set may hold more languages than the page has room for: the rows of pills that
    // do not fit scroll, so every pill can be seen and removed.
    auto* pillRows = new QScrollArea;
    pillRows->setObjectName(QStringLiteral("mrv.onboarding.languagePillRows"));
    pillRows->setFrameShape(QFrame::NoFrame);
    // The pills widget takes the viewport's width, which matters because there is no horizontal
    // scroll bar to reach anything wider.
    pillRows->setWidgetResizable(true);
    pillRows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pillRows->setMaximumWidth(560);
    pillRows->setWidget(m_pills);
    // The page shows through (a scroll area fills its parts by default).
    pillRows->setAutoFillBackground(false);
    pillRows->viewport()->setAutoFillBackground(false);
    // Must follow setWidget(), which switches the widget's background filling on.
    m_pills->setAutoFillBackground(false);
    column->addWidget(pillRows, 1);

    auto* frame = new OnboardingStepFrame(
        {OnboardingCoordinator::eyebrow(coordinator.step()),
         QStringLiteral("Which languages do you speak?"), QStringLiteral("speak"),
         QStringLiteral("Pick the languages you'd like to dictate in. We'll download offline "
                        "models for these in the next step.")},
        body, this);
    frame->addBack([&coordinator] { coordinator.back(); });
    m_continue =
        frame->addForward(QStringLiteral("Continue"), [&coordinator] { coordinator.advance(); });

    // Reads the settings afresh at each change, so it makes no difference which control changed
    // the languages.
    const auto follow = [this] {
        m_continue->setEnabled(!m_settings.activeLanguageCodes().isEmpty());
    };
    connect(&settings, &AppSettings::activeLanguageCodesChanged, this, follow);
    // The signal reports later changes only; this sets the button for the languages already
    // stored.
    follow();
}

// Null while no language is chosen, so a disabled button is not offered as the default.
QAbstractButton* OnbLanguagesStep::defaultButton() const {
    return m_continue->isEnabled() ? m_continue : nullptr;
}
