/*
 * Drives a switch from one number, m_position. Each change of the checked state goes through
 * slideTo(), which animates that number or sets it at once, and paintEvent() derives both the
 * knob's place and the track's colour from it.
 */
#include "ui/kit/MRVToggle.h"

#include "ui/MRVDesign.h"
#include "ui/kit/Blend.h"
#include "ui/kit/FocusRing.h"

#include <QPainter>

MRVToggle::MRVToggle(QWidget* parent)
    : QAbstractButton(parent) {
    setCheckable(true);
    // A virtual call in a constructor reaches this class's own sizeHint(), which is the one
    // wanted.
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    m_animation.setDuration(animationMs);
    m_animation.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_position = value.toDouble();
        update();
    });
    // Connected to toggled() and not clicked(), as setChecked() from code emits only the former.
    connect(this, &QAbstractButton::toggled, this, &MRVToggle::slideTo);
}

void MRVToggle::slideTo(bool on) {
    m_animation.stop();
    if (!isVisible()) { // nobody sees it: the knob stands at its end at once
        m_position = on ? 1.0 : 0.0;
        return;
    }
    // Starts from where the knob stands, so a change in mid-slide does not jump: switched off at
    // 0.4, it goes from 0.4 back to 0.
    m_animation.setStartValue(m_position);
    m_animation.setEndValue(on ? 1.0 : 0.0);
    m_animation.start();
}

void MRVToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, 0, 38, 22);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Blend::colors(MRVDesign::cream2, MRVDesign::ink, m_position));
    painter.drawRoundedRect(track, 11, 11);
    if (FocusRing::visible(*this)) {
        painter.setPen(QPen(MRVDesign::inkMute, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), 10.5, 10.5);
        painter.setPen(Qt::NoPen);
    }
    // The knob spans 2 to 20 at position 0 and 18 to 36 at position 1, which leaves 2 free at
    // either end of the 38-wide track.
    const QRectF knob(2 + 16 * m_position, 2, 18, 18);
    // Two translucent discs, the wider and fainter one first, make a soft shadow one pixel below
    // the knob.
    painter.setBrush(QColor(0, 0, 0, 18));
    painter.drawEllipse(knob.translated(0, 1).adjusted(-0.75, -0.75, 0.75, 0.75));
    painter.setBrush(QColor(0, 0, 0, 31));
    painter.drawEllipse(knob.translated(0, 1));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
}
