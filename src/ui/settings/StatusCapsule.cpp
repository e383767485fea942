#include "ui/settings/StatusCapsule.h"

#include "ui/MRVDesign.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double dotSide = 6;
constexpr double kStatusSpacing = 5;
constexpr double kStatusPaddingX = 10;
constexpr double kStatusPaddingY = 4;

} // namespace

StatusCapsule::StatusCapsule(QWidget* parent)
    : QWidget(parent) {
    setFont(MRVDesign::gabarito(11, MRVDesign::Weight::bold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusCapsule::setStatus(const QString& label, const QColor& color) {
    if (label == m_label && color == m_color)
        return;
    m_label = label;
    m_color = color;
    setAccessibleName(label);
    updateGeometry();
    update();
}

QSize StatusCapsule::sizeHint() const {
    const QFontMetricsF metrics(font());
    const double width =
        2 * kStatusPaddingX + dotSide + kStatusSpacing + metrics.horizontalAdvance(m_label);
    const double height = 2 * kStatusPaddingY + std::max(dotSide, metrics.height());
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void StatusCapsule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_color;
    fill.setAlphaF(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const double radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);

    painter.setBrush(m_color);
    painter.drawEllipse(QRectF(kStatusPaddingX, (height() - dotSide) / 2, dotSide, dotSide));
    painter.setPen(m_color);
    const double textX = kStatusPaddingX + dotSide + kStatusSpacing;
    painter.drawText(QRectF(textX, 0, width() - textX, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     m_label);
}
