/*
 * Paints a round button whose drawing shrinks while it is held and grows back on release. Presses
 * and releases start one shared animation, which writes m_scale and asks for a repaint; the
 * widget's own size and click area stay the same.
 */
#include "ui/pill/StopButton.h"

#include "ui/MRVDesign.h"
#include "ui/pill/PillStyle.h"

#include <QPainter>

StopButton::StopButton(std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent) {
    setFixedSize(32, 32);
    setToolTip(QStringLiteral("Stop recording"));
    setFocusPolicy(Qt::NoFocus);
    m_animation.setDuration(pressDurationMs);
    m_animation.setEasingCurve(PillStyle::easeOut());
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_scale = value.toDouble();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, [this] { animateTo(pressedScale); });
    connect(this, &QAbstractButton::released, this, [this] { animateTo(1.0); });
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

void StopButton::animateTo(double scale) {
    // Starting from the current scale avoids a jump: a release at 0.97 grows from 0.97 to 1, not
    // from 0.95.
    m_animation.stop();
    m_animation.setStartValue(m_scale);
    m_animation.setEndValue(scale);
    m_animation.start();
}

void StopButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Taken in floating point, since the integer centre of a 32 pixel square is 15, not 16.
    const QPointF centre = QRectF(rect()).center();
    // Moved before scaling, so the drawing shrinks towards its centre: at 0.95 the radius goes
    // from 16 to 15.2.
    painter.translate(centre);
    painter.scale(m_scale, m_scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(MRVDesign::red);
    painter.drawEllipse(QPointF(0, 0), 16, 16);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(-6, -6, 12, 12), 2, 2);
}
