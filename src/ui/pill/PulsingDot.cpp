/*
 * Draws a steady dot and a ring driven by one looping value from 0 to 1: the animation stores it
 * and asks for a repaint, and paintEvent derives the ring's look from it.
 */
#include "ui/pill/PulsingDot.h"

#include "ui/MRVDesign.h"
#include "ui/pill/PillStyle.h"

#include <QPainter>

PulsingDot::PulsingDot(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(dotSize + 2 * ringRoom, dotSize + 2 * ringRoom);
    PillStyle::configureLoop(m_animation, 0.0, 1.0, pulseDurationMs, PillStyle::easeOut(),
                             [this](double pulse) {
                                 m_pulse = pulse;
                                 update();
                             });
}

void PulsingDot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_animation.state() != QAbstractAnimation::Running)
        m_animation.start();
}

void PulsingDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double radius = dotSize / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(MRVDesign::red);
    painter.drawEllipse(centre, radius, radius);

    // Qt draws a pen of width 0 one pixel wide, so without this return the pulse would begin with
    // a visible thin circle.
    if (m_pulse <= 0.0)
        return;
    QColor ring = MRVDesign::red;
    ring.setAlphaF(static_cast<float>((1.0 - m_pulse) * 0.55));
    // At a pulse of 0.5 the ring has an opacity of 0.275, a radius of 5 × 1.45 = 7.25 and a pen
    // 2.9 wide.
    const double scale = 1.0 + m_pulse * 0.9;
    painter.setPen(QPen(ring, m_pulse * 4.0 * scale));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius * scale, radius * scale);
}
