/*
 * Measures and draws a key cap through static functions that need no widget; the widget passes its
 * own label and shade to them. capFont() gives both the same font, so the measured width holds for
 * the drawn label.
 */
#include "ui/kit/KbdKey.h"

#include "ui/MRVDesign.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double minimumSide = 18;
constexpr double kKeyPadding = 4;
constexpr double kKeyRadius = 5;
const QColor darkFill(42, 42, 42);
const QColor darkBorder(58, 58, 58);

QFont capFont() {
    return MRVDesign::monospaced(10, MRVDesign::Weight::semibold);
}

} // namespace

KbdKey::KbdKey(const QString& label, bool dark, QWidget* parent)
    : QWidget(parent)
    , m_label(label)
    , m_dark(dark) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSizeF KbdKey::size(const QString& label) {
    const double text = QFontMetricsF(capFont()).horizontalAdvance(label);
    // The minimum applies to the text before the padding: a label 30 wide gives 30 + 8 = 38.
    // `height` is the class constant, which hides QWidget::height().
    return {std::max(minimumSide, text) + 2 * kKeyPadding, height};
}

void KbdKey::paint(QPainter& painter, const QRectF& rect, const QString& label, bool dark) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    // Half a pixel in, the 1-pixel stroke of the border lies wholly inside the rectangle.
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    tile.addRoundedRect(inner, kKeyRadius, kKeyRadius);
    painter.fillPath(tile, dark ? darkFill : MRVDesign::paper);
    painter.setPen(QPen(dark ? darkBorder : MRVDesign::cream2, 1));
    painter.drawPath(tile);
    QColor text = dark ? QColor(Qt::white) : MRVDesign::ink;
    if (dark)
        text.setAlphaF(0.95f);
    painter.setPen(text);
    painter.setFont(capFont());
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, label);
    painter.restore();
}

QSize KbdKey::sizeHint() const {
    const QSizeF cap = size(m_label);
    // Rounded up, as cutting off the fraction could leave less room than the label needs.
    return {static_cast<int>(std::ceil(cap.width())), static_cast<int>(std::ceil(cap.height()))};
}

void KbdKey::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_label, m_dark);
}

QList<TextFit::Text> KbdKey::textFit() const {
    return {{m_label, QRectF(QPointF(), sizeHint()), false}};
}
