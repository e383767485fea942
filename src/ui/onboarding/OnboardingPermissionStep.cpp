/*
 * Builds a permission page once and afterwards changes only what its controls show. The derived
 * class supplies the permission itself: poll reads it, while request and openSettings answer the
 * card's buttons. showView turns a PermissionView into the pill's text, the grant control on show
 * and the state of Continue. The derived constructor calls startPolling last, which checks at once
 * and then starts the timer; the timer is a member, so it stops with the page.
 */
#include "ui/onboarding/OnboardingPermissionStep.h"

#include "app/OnboardingCoordinator.h"
#include "ui/MRVDesign.h"
#include "ui/kit/HairlineRule.h"
#include "ui/kit/PlainLabel.h"
#include "ui/onboarding/OnboardingBenefitRow.h"
#include "ui/onboarding/OnboardingCard.h"
#include "ui/onboarding/OnboardingGhostButton.h"
#include "ui/onboarding/OnboardingIconTile.h"
#include "ui/onboarding/OnboardingPrimaryButton.h"
#include "ui/onboarding/OnboardingSecondaryButton.h"
#include "ui/onboarding/OnboardingStatusPill.h"
#include "ui/onboarding/OnboardingStepFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// Doesn't poll or start the timer: poll is pure virtual here, and a virtual call from this
// constructor can't reach the derived class, which isn't built yet.
OnboardingPermissionStep::OnboardingPermissionStep(OnboardingCoordinator& coordinator,
                                                   const Content& content, QWidget* parent)
    : OnboardingPage(parent)
    , m_coordinator(coordinator) {
    auto* benefits = new QWidget;
    benefits->setMaximumWidth(440);
    auto* benefitsColumn = new QVBoxLayout(benefits);
    benefitsColumn->setContentsMargins(0, 0, 0, 0);
    benefitsColumn->setSpacing(10);
    for (const Benefit& benefit : content.benefits)
        benefitsColumn->addWidget(
            new OnboardingBenefitRow(benefit.symbol, MRVDesign::ink, benefit.title, benefit.body));

    auto* card = new OnboardingCard;
    card->setObjectName(QStringLiteral("mrv.onboarding.permissionCard"));
    card->setFixedWidth(360);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 22, 24, 22);
    column->setSpacing(0);
    column->addSpacing(8);
    column->addWidget(new OnboardingIconTile(content.tileSymbol, content.tileColour, 64, 18, 30), 0,
                      Qt::AlignHCenter);
    column->addSpacing(14);
    column->addWidget(plainLabel(content.cardTitle,
                                 MRVDesign::gabarito(20, MRVDesign::Weight::heavy), MRVDesign::ink),
                      0, Qt::AlignHCenter);
    column->addSpacing(6);
    QLabel* description =
        plainLabel(content.cardDescription, MRVDesign::gabarito(13, MRVDesign::Weight::regular),
                   MRVDesign::inkMute, TextWrap::words);
    description->setAlignment(Qt::AlignHCenter);
    // Added without a layout alignment, so the label gets the card's whole inner width to wrap in,
    // 360 - 24 - 24 = 312, and centres its own lines there.
    column->addWidget(description);
    column->addSpacing(16);
    // The lambdas call the virtual methods at click time, when the derived page is complete, so
    // its overrides run.
    m_request = new OnboardingPrimaryButton(content.requestTitle, {}, [this] { request(); });
    m_request->setObjectName(QStringLiteral("mrv.onboarding.grant"));
    m_openSettings = new OnboardingPrimaryButton(QStringLiteral("Open system settings"), {},
                                                 [this] { openSettings(); });
    m_openSettings->setObjectName(QStringLiteral("mrv.onboarding.openSettings"));
    m_granted =
        new OnboardingSecondaryButton(QStringLiteral("Granted"), QStringLiteral("checkmark"), {});
    m_granted->setObjectName(QStringLiteral("mrv.onboarding.granted"));
    // Shows a state rather than offering an action: it has no callback and stays disabled whatever
    // the view says.
    m_granted->setEnabled(false);
    m_granted->setDrawnOpacity(0.7);
    // All three controls sit one below the other with no gap. A hidden widget takes no room in a
    // layout, so the one that showView leaves visible appears in the same place each time.
    for (QWidget* control :
         {static_cast<QWidget*>(m_request), static_cast<QWidget*>(m_openSettings),
          static_cast<QWidget*>(m_granted)})
        column->addWidget(control, 0, Qt::AlignHCenter);
    column->addSpacing(14);
    column->addWidget(new HairlineRule);
    column->addSpacing(12);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(plainLabel(QStringLiteral("Status"),
                                    MRVDesign::gabarito(12, MRVDesign::Weight::regular),
                                    MRVDesign::inkMute));
    statusRow->addStretch();
    m_pill = new OnboardingStatusPill;
    m_pill->setObjectName(QStringLiteral("mrv.onboarding.status"));
    statusRow->addWidget(m_pill);
    column->addLayout(statusRow);

    QWidget* body = OnboardingStepFrame::sideBySide(benefits, card, 48);

    auto* frame = new OnboardingStepFrame({OnboardingCoordinator::eyebrow(coordinator.step()),
                                           content.headline, content.highlight, content.lede},
                                          body, this);
    m_footer = frame->footer();
    // The lambda holds a reference to the coordinator itself, so the coordinator must outlive the
    // page.
    m_footer->addWidget(new OnboardingGhostButton(QStringLiteral("← Back"),
                                                  [&coordinator] { coordinator.back(); }));
    m_footer->addStretch();
    m_continue =
        new OnboardingPrimaryButton(QStringLiteral("Continue"), QStringLiteral("arrow.right"),
                                    [&coordinator] { coordinator.advance(); });
    m_continue->setObjectName(QStringLiteral("mrv.onboarding.continue"));
    m_footer->addWidget(m_continue);

    // Sets only the interval; the timer runs from startPolling on.
    m_poll.setInterval(500);
    connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
}

OnboardingGhostButton* OnboardingPermissionStep::addFooterGhost(const QString& title,
                                                                std::function<void()> action) {
    auto* button = new OnboardingGhostButton(title, std::move(action));
    // Inserts at the index of Continue, which moves one place right. With back at 0, the stretch
    // at 1 and Continue at 2, the first ghost lands at 2 and a second one at 3, so they stand in
    // the order they were added.
    m_footer->insertWidget(m_footer->indexOf(m_continue), button);
    return button;
}

void OnboardingPermissionStep::startPolling() {
    // Check at once, as the timer's first tick comes only after 500 ms.
    poll();
    m_poll.start();
}

void OnboardingPermissionStep::showView(const OnboardingRules::PermissionView& view) {
    using Grant = OnboardingRules::PermissionView::Grant;
    m_pill->setStatus(view.statusText, view.tone);
    // Grant has three values and each control tests for a different one, so exactly one of them is
    // shown.
    m_request->setVisible(view.grant == Grant::request);
    m_openSettings->setVisible(view.grant == Grant::openSettings);
    m_granted->setVisible(view.grant == Grant::granted);
    m_continue->setEnabled(view.continueEnabled);
}

QAbstractButton* OnboardingPermissionStep::defaultButton() const {
    // Continue comes first: a skipped Accessibility page still shows its settings button, but
    // Return should move on.
    if (m_continue->isEnabled())
        return m_continue;
    // isHidden, not isVisible: isVisible is also false while a parent isn't on screen, which says
    // nothing about the control the view chose.
    if (!m_request->isHidden())
        return m_request;
    if (!m_openSettings->isHidden())
        return m_openSettings;
    return nullptr;
}
