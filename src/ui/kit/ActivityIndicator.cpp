/*
 * Runs an endless animation between the show and hide events and keeps its latest value as the
 * angle at which the arc is painted.
 */
#include "ui/kit/ActivityIndicator.h"

#include "ui/MRVDesign.h"

#include <QPainter>

ActivityIndicator::ActivityIndicator(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(16, 16);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(360.0);
    m_animation.setDuration(1000);
    // -1 repeats until stop(); 0 and 360 degrees look the same, so the restart shows no jump.
    m_animation.setLoopCount(-1);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toDouble();
        update();
    });
}

bool ActivityIndicator::isSpinning() const {
    return m_animation.state() == QAbstractAnimation::Running;
}

void ActivityIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_animation.start();
}

void ActivityIndicator::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_animation.stop();
}

void ActivityIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(QPen(MRVDesign::cream2, 2));
    painter.drawEllipse(circle);
    // Rotation is about the origin, so the centre is moved there and back; otherwise the arc would
    // swing round the widget's corner.
    painter.translate(circle.center());
    painter.rotate(m_angle);
    painter.translate(-circle.center());
    QPen arc(MRVDesign::inkMute, 2);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Angles are in sixteenths of a degree and negative is clockwise: a quarter turn from three
    // o'clock.
    painter.drawArc(circle, 0, -90 * 16);
}
