/*
 * Turns enter and leave events into one flag and repaints when it changes; subclasses read it
 * through hovering() while painting.
 */
#include "ui/kit/HoverButton.h"

HoverButton::HoverButton(std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    // An empty function is left unconnected, since calling it would throw std::bad_function_call.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void HoverButton::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent* event) {
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void HoverButton::setHovering(bool hovering) {
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    update();
}
