/*
 * Paints a filled capsule with a thin outline and repaints only when the fill really changes.
 */
#include "ui/pill/PillCapsule.h"

#include "ui/pill/PillStyle.h"

#include <QPainter>

PillCapsule::PillCapsule(QWidget* parent)
    : QWidget(parent) {}

void PillCapsule::setFill(const QColor& fill) {
    if (fill == m_fill)
        return;
    m_fill = fill;
    update();
}

void PillCapsule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1 px outline inside the widget; the radius is half the inset
    // height, which makes the ends full half circles.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = shape.height() / 2.0;
    painter.setPen(QPen(PillStyle::white(outlineOpacity), 1));
    painter.setBrush(m_fill);
    painter.drawRoundedRect(shape, radius, radius);
}
