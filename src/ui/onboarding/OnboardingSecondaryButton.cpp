/*
 * Uses the shared button base with an outline, which stays the same in every state; only the
 * ground reacts to the pointer.
 */
#include "ui/onboarding/OnboardingSecondaryButton.h"

#include "ui/MRVDesign.h"

OnboardingSecondaryButton::OnboardingSecondaryButton(const QString& title,
                                                     const QString& systemImage,
                                                     std::function<void()> action, QWidget* parent)
    : OnboardingButton(title, systemImage, 22, std::move(action), parent) {}

OnboardingButton::Look OnboardingSecondaryButton::look() const {
    // Hovering counts only while enabled, so a disabled button keeps its paper ground.
    return {MRVDesign::ink, hovering() && isEnabled() ? MRVDesign::cream : MRVDesign::paper,
            MRVDesign::cream2};
}
