/*
 * Passes its title, symbol and action to the shared button base, and works out its fill from the
 * enabled and hover states.
 */
#include "ui/onboarding/OnboardingPrimaryButton.h"

#include "ui/MRVDesign.h"

OnboardingPrimaryButton::OnboardingPrimaryButton(const QString& title, const QString& systemImage,
                                                 std::function<void()> action, QWidget* parent)
    : OnboardingButton(title, systemImage, 22, std::move(action), parent) {}

OnboardingButton::Look OnboardingPrimaryButton::look() const {
    QColor fill = hovering() ? MRVDesign::ink2 : MRVDesign::ink;
    // Tested after the hover colour, so a disabled button looks the same under the pointer.
    if (!isEnabled()) {
        fill = MRVDesign::ink;
        fill.setAlphaF(0.4);
    }
    return {Qt::white, fill, Qt::transparent};
}
