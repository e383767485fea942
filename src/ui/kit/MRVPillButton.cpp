/*
 * Passes label and action to CapsuleButton and works out its look from the current hover and
 * enabled state.
 */
#include "ui/kit/MRVPillButton.h"

MRVPillButton::MRVPillButton(const QString& label, const QString& systemImage,
                             std::function<void()> action, QWidget* parent)
    : CapsuleButton(label, std::move(action), parent)
    , m_systemImage(systemImage) {}

CapsuleButton::Look MRVPillButton::look() const {
    Look look;
    look.symbol = m_systemImage;
    // A disabled button stays unfilled even under the pointer.
    look.fill = hovering() && isEnabled() ? MRVDesign::cream2 : QColor(Qt::transparent);
    return look;
}
