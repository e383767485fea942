/*
 * Shows a status as a dot and a label on a rounded ground. setStatus() is the one way in for label
 * and colours; it stores them and asks for a new layout and a repaint. sizeHint() and paintEvent()
 * place padding, dot, gap and label by the same constants, and both measure or draw in the
 * widget's own font, set in the constructor.
 */
#include "ui/kit/DotCapsule.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double kCapsuleDot = 6;
constexpr double kCapsulePaddingX = 10;
constexpr double kCapsulePaddingY = 4;

} // namespace

DotCapsule::DotCapsule(MRVDesign::Weight weight, double dotGap, QWidget* parent)
    : QWidget(parent)
    , m_dotGap(dotGap) {
    setFont(MRVDesign::gabarito(11, weight));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DotCapsule::setStatus(const QString& label, const QColor& colour, const QColor& ground) {
    // Setting the same status again costs neither a layout pass nor a repaint, so callers may
    // repeat it freely.
    if (label == m_label && colour == m_colour && ground == m_ground)
        return;
    m_label = label;
    m_colour = colour;
    m_ground = ground;
    setAccessibleName(label);
    updateGeometry();
    update();
}

QSize DotCapsule::sizeHint() const {
    const QFontMetricsF metrics(font());
    const double width =
        2 * kCapsulePaddingX + kCapsuleDot + m_dotGap + metrics.horizontalAdvance(m_label);
    const double height = 2 * kCapsulePaddingY + std::max(kCapsuleDot, metrics.height());
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void DotCapsule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_ground);
    const double radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);

    painter.setBrush(m_colour);
    // Centred by height: in a capsule 20 high the dot's top is at (20 - 6) / 2 = 7.
    painter.drawEllipse(
        QRectF(kCapsulePaddingX, (height() - kCapsuleDot) / 2, kCapsuleDot, kCapsuleDot));
    // The shapes were drawn without a pen; the label needs one to appear at all.
    painter.setPen(m_colour);
    const double textX = kCapsulePaddingX + kCapsuleDot + m_dotGap;
    painter.drawText(QRectF(textX, 0, width() - textX, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     m_label);
}

QList<TextFit::Text> DotCapsule::textFit() const {
    // The box is the whole ideal capsule, with dot and padding, not just the label's own.
    return {{m_label, QRectF(QPointF(), sizeHint()), false}};
}
