#pragma once

#include "ui/onboarding/OnboardingPage.h"
#include "ui/onboarding/OnboardingRules.h"

#include <QColor>
#include <QTimer>

class OnboardingCoordinator;
class OnboardingGhostButton;
class OnboardingPrimaryButton;
class OnboardingSecondaryButton;
class OnboardingStatusPill;

// What the microphone and Accessibility pages share: the reasons beside a permission card with
// its grant control and status, a footer with back and "Continue", and a check of the
// permission when the page comes and every 0.5 s while it is shown.
class OnboardingPermissionStep : public OnboardingPage {
    Q_OBJECT
public:
    struct Benefit {
        QString symbol;
        QString title;
        QString body;
    };
    struct Content {
        QString headline;
        QString highlight;
        QString lede;
        QList<Benefit> benefits;
        QString tileSymbol;
        QColor tileColour;
        QString cardTitle;
        QString cardDescription;
        QString requestTitle; // the grant control while nothing is decided
    };

    QAbstractButton* defaultButton() const override;

protected:
    OnboardingPermissionStep(OnboardingCoordinator& coordinator, const Content& content,
                             QWidget* parent);

    // Reads the permission now and writes it to the coordinator (when it changed).
    virtual void poll() = 0;
    virtual void request() {}
    virtual void openSettings() = 0;

    // Starts the checks: call at the end of the page's constructor.
    void startPolling();
    void showView(const OnboardingRules::PermissionView& view);
    // A ghost button between the spacer and "Continue".
    OnboardingGhostButton* addFooterGhost(const QString& title, std::function<void()> action);

    OnboardingCoordinator& m_coordinator;

private:
    class QHBoxLayout* m_footer = nullptr;
    OnboardingPrimaryButton* m_request = nullptr;
    OnboardingPrimaryButton* m_openSettings = nullptr;
    OnboardingSecondaryButton* m_granted = nullptr;
    OnboardingPrimaryButton* m_continue = nullptr;
    OnboardingStatusPill* m_pill = nullptr;
    QTimer m_poll;
};
