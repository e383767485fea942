/*
 * Fills the widget's rectangle with rounded corners, then draws the dashed line if a colour was
 * set for it.
 */
#include "ui/formathistory/RoundedPanel.h"

#include <QPainter>
#include <QPainterPath>

RoundedPanel::RoundedPanel(const QColor& fill, double radius, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(radius) {}

void RoundedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(shape, m_fill);
    // A default QColor is invalid, which stands for no outline.
    if (!m_dash.isValid())
        return;
    QPen pen(m_dash, 1);
    pen.setDashPattern({4, 3});
    painter.setPen(pen);
    QPainterPath edge;
    // The radius shrinks with the inset, keeping both corner curves concentric.
    edge.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius - 0.5,
                        m_radius - 0.5);
    painter.drawPath(edge);
}
