/*
 * Runs the given action on a click and paints a white x on a translucent disc. The enter and leave
 * handlers only set m_hovered and ask for a repaint; paintEvent turns it into the disc's opacity.
 */
#include "ui/pill/CancelXButton.h"

#include "ui/SymbolIcons.h"
#include "ui/pill/PillStyle.h"

#include <QPainter>

CancelXButton::CancelXButton(std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent) {
    setFixedSize(24, 24);
    setToolTip(QStringLiteral("Cancel and discard"));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        // Calling an empty std::function throws, so a button made without an action does nothing.
        if (action)
            action();
    });
}

void CancelXButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void CancelXButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

void CancelXButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PillStyle::white(m_hovered ? 0.2 : 0.12));
    painter.drawEllipse(rect());
    constexpr int glyph = 14;
    // Rendered for the screen's pixel ratio to stay sharp; the 14 px mark in the 24 px button
    // starts at (24 - 14) / 2 = 5.
    const QPixmap mark = SymbolIcons::pixmap(QStringLiteral("xmark"), PillStyle::white(0.85), glyph,
                                             devicePixelRatioF(), 3.5);
    painter.drawPixmap((width() - glyph) / 2, (height() - glyph) / 2, mark);
}
