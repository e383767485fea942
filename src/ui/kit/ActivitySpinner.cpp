/*
 * Keeps an angle running from 0 to 360 while the widget is shown, one turn in 0.6 seconds on dark
 * and in 1 second on light. The dark style shifts the arc's start by that angle; the light one
 * rotates the painter under a fixed arc.
 */
#include "ui/kit/ActivitySpinner.h"

#include "ui/MRVDesign.h"

#include <QPainter>

ActivitySpinner::ActivitySpinner(Style style, QWidget* parent)
    : QWidget(parent)
    , m_style(style) {
    setFixedSize(16, 16);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(360.0);
    m_animation.setDuration(style == Style::onDark ? 600 : 1000);
    m_animation.setLoopCount(-1);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toDouble();
        update();
    });
}

void ActivitySpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_animation.start();
}

void ActivitySpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_animation.stop();
}

void ActivitySpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_style == Style::onDark) {
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        // drawArc() counts anticlockwise in sixteenths of a degree, so the angle is negated to
        // turn clockwise: 90 gives -1440, which is six o'clock.
        painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), static_cast<int>(-m_angle * 16),
                        270 * 16);
        return;
    }
    const QRectF circle = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(QPen(MRVDesign::cream2, 2));
    painter.drawEllipse(circle);
    painter.translate(circle.center());
    // A positive painter rotation is clockwise on screen, the same direction as the dark style's
    // arc.
    painter.rotate(m_angle);
    painter.translate(-circle.center());
    painter.setPen(QPen(MRVDesign::inkMute, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(circle, 0, -90 * 16);
}
