#include "ui/kit/ActivitySpinner.h"

#include <QPainter>

ActivitySpinner::ActivitySpinner(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(16, 16);
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

// It turns only while shown: most of the time its place shows another control.
void ActivitySpinner::showEvent(QShowEvent*) {
    m_timer.start();
}

void ActivitySpinner::hideEvent(QHideEvent*) {
    m_timer.stop();
}

void ActivitySpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -m_angle * 16, 270 * 16);
}
