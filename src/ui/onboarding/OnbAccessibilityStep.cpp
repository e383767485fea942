/*
 * Tells the coordinator whether keystrokes can be synthesized and draws the page from the two
 * flags the coordinator holds. Polling writes the trusted flag and the ghost button flips the
 * skipped one; the change signal of either leads to follow(), which has OnboardingRules turn both
 * into one view. The page keeps no copy of the flags, so a change made elsewhere shows here too.
 */
#include "ui/onboarding/OnbAccessibilityStep.h"

#include "app/OnboardingCoordinator.h"
#include "platform/KeySynthesizer.h"
#include "platform/X11Session.h"
#include "ui/MRVDesign.h"
#include "ui/onboarding/OnboardingGhostButton.h"

#include <QMessageBox>

OnbAccessibilityStep::OnbAccessibilityStep(OnboardingCoordinator& coordinator, KeySynthesizer& keys,
                                           QWidget* parent)
    : OnboardingPermissionStep(
          coordinator,
          {
              .headline = QStringLiteral("One last permission."),
              .highlight = QStringLiteral("permission"),
              .lede = QStringLiteral("Typing into other apps needs an X11 session with its XTEST "
                                     "extension. We use it only to deliver your transcript at "
                                     "the cursor."),
              .benefits = {{QStringLiteral("checkmark"),
                            QStringLiteral("Used only to paste your transcript"),
                            QStringLiteral("Nothing else. Not your clipboard, not your screen.")},
                           {QStringLiteral("arrow.uturn.backward"),
                            QStringLiteral("You can revoke any time"),
                            QStringLiteral("Settings → Recording: choose Copy to clipboard.")}},
              .tileSymbol = QStringLiteral("keyboard"),
              .tileColour = MRVDesign::lavender,
              .cardTitle = QStringLiteral("Accessibility access"),
              .cardDescription = QStringLiteral("Log in to an X11 session: paste at the cursor "
                                                "uses its XTEST extension."),
              .requestTitle = QStringLiteral("Open system settings"),
          },
          parent)
    , m_keys(keys) {
    // Created without a title because follow() supplies it from the current flags. The click
    // toggles, so a second one takes the skip back.
    m_skip = addFooterGhost({}, [&coordinator] {
        coordinator.setSkippedAccessibility(!coordinator.skippedAccessibility());
    });
    m_skip->setObjectName(QStringLiteral("mrv.onboarding.skip"));
    connect(&coordinator, &OnboardingCoordinator::accessibilityTrustedChanged, this,
            &OnbAccessibilityStep::follow);
    connect(&coordinator, &OnboardingCoordinator::skippedAccessibilityChanged, this,
            &OnbAccessibilityStep::follow);
    // The signals report only later changes, so the first view is drawn by hand, after m_skip
    // exists. Polling starts in this body, where m_keys is bound and a virtual call reaches this
    // class's poll().
    follow();
    startPolling();
}

void OnbAccessibilityStep::follow() {
    const auto view = OnboardingRules::accessibility(m_coordinator.accessibilityTrusted(),
                                                     m_coordinator.skippedAccessibility());
    m_skip->setText(view.skipTitle);
    // The titles can differ in length, so the layout is told to ask for the button's size again.
    m_skip->updateGeometry();
    showView(view);
}

void OnbAccessibilityStep::poll() {
    m_coordinator.setAccessibilityTrusted(m_keys.isAvailable());
}

void OnbAccessibilityStep::openSettings() {
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Accessibility"),
                                X11Session::unavailableMessage(), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("mrv.onboarding.trustPrompt"));
    box->setTextFormat(Qt::PlainText);
    // open() returns at once, so the box lives on the heap and deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
