/*
 * Draws a spinner whose looping animation stores an angle and asks for a repaint, which paintEvent
 * then turns into a rotated arc; the first show starts the loop.
 */
#include "ui/pill/ProcessingSpinner.h"

#include "ui/pill/PillStyle.h"

#include <QPainter>

ProcessingSpinner::ProcessingSpinner(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(14, 14);
    PillStyle::configureLoop(m_animation, 0.0, 360.0, turnDurationMs,
                             QEasingCurve(QEasingCurve::Linear), [this](double angle) {
                                 m_angle = angle;
                                 update();
                             });
}

void ProcessingSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_animation.state() != QAbstractAnimation::Running)
        m_animation.start();
}

void ProcessingSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half of the 2-pixel pen falls outside the outline, so one pixel of inset keeps it within the
    // widget.
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(PillStyle::white(0.2), 2));
    painter.drawEllipse(circle);

    // Rotation works about the origin, so the centre is moved there and back.
    painter.translate(circle.center());
    painter.rotate(m_angle);
    painter.translate(-circle.center());
    QPen arc(Qt::white, 2);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // The first quarter of the outline, clockwise from three o'clock.
    painter.drawArc(circle, 0, -90 * 16);
}
