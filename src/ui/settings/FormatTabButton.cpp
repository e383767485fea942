/*
 * Draws a text tab whose colour and bottom bar show whether it is active. The size is fixed once
 * in the constructor, after the text and font that sizeHint measures; setActive only repaints, so
 * switching tabs does not move the row.
 */
#include "ui/settings/FormatTabButton.h"

#include "ui/MRVDesign.h"
#include "ui/kit/FocusRing.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

FormatTabButton::FormatTabButton(const QString& title, std::function<void()> action,
                                 QWidget* parent)
    : HoverButton(std::move(action), parent) {
    setText(title);
    setFont(MRVDesign::gabarito(12, MRVDesign::Weight::semibold));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void FormatTabButton::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    update();
}

QSize FormatTabButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // The centred text gets 4 of room left and right and 9 above and below.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 8)),
            static_cast<int>(std::ceil(metrics.height() + 18))};
}

void FormatTabButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(m_active ? MRVDesign::ink : MRVDesign::inkMute);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (m_active)
        painter.fillRect(QRectF(0, height() - 2, width(), 2), MRVDesign::ink);
    if (FocusRing::visible(*this)) {
        painter.setPen(QPen(MRVDesign::inkMute, 1));
        // The bottom edge stops 2.5 up, which keeps the focus outline above the active bar.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -2.5));
    }
}
