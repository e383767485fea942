/*
 * Draws a capsule chip whose colours follow the active flag and the pointer. The flag is set from
 * outside through setActive; a click runs the action and does not change the flag here.
 */
#include "ui/transcripts/FilterChip.h"

#include "ui/MRVDesign.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

QFont chipFont() {
    return MRVDesign::gabarito(12, MRVDesign::Weight::semibold);
}

} // namespace

FilterChip::FilterChip(const QString& label, std::function<void()> action, QWidget* parent)
    : HoverButton(std::move(action), parent) {
    setText(label);
    setFont(chipFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The label and font are the same in both states, so the size stays and a repaint is enough.
void FilterChip::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    update();
}

// Active wins over hovering, so an active chip looks the same under the pointer.
QColor FilterChip::fill() const {
    if (m_active)
        return MRVDesign::ink;
    return hovering() ? MRVDesign::cream2 : QColor(Qt::transparent);
}

QSize FilterChip::sizeHint() const {
    const QFontMetricsF metrics(chipFont());
    // Leaves 12 on each side and 6 above and below: a label 40.5 wide gives 64.5, so 65.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 24)),
            static_cast<int>(std::ceil(metrics.height() + 12))};
}

void FilterChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(shape, shape.height() / 2, shape.height() / 2);
    painter.fillPath(capsule, fill());
    // Only an inactive chip has an outline, which keeps its shape visible while its fill is
    // transparent.
    if (!m_active) {
        painter.setPen(QPen(MRVDesign::cream2, 1));
        painter.drawPath(capsule);
    }
    painter.setFont(chipFont());
    painter.setPen(m_active ? QColor(Qt::white) : MRVDesign::inkSoft);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}
