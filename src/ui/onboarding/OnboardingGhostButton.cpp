/*
 * Hands the title and click action to the shared button base with an empty symbol name, and picks
 * text and ground colours from the hover state.
 */
#include "ui/onboarding/OnboardingGhostButton.h"

#include "ui/MRVDesign.h"

OnboardingGhostButton::OnboardingGhostButton(const QString& title, std::function<void()> action,
                                             QWidget* parent)
    : OnboardingButton(title, {}, 14, std::move(action), parent) {}

OnboardingButton::Look OnboardingGhostButton::look() const {
    return {hovering() ? MRVDesign::ink : MRVDesign::inkSoft,
            hovering() ? QColor(0, 0, 0, 13) : QColor(Qt::transparent), Qt::transparent};
}
