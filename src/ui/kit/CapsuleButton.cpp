/*
 * Measures and paints a one-line capsule button from whatever look() returns at that moment.
 * sizeHint() and paintEvent() each ask for the look afresh and add up the same padding, symbol
 * width and spacing, so a change to one needs the same change in the other, or the text no longer
 * fits its button. A subclass whose look or text changes width has to call updateGeometry()
 * itself.
 */
#include "ui/kit/CapsuleButton.h"

#include "ui/SymbolIcons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

QFont textFont() {
    return MRVDesign::gabarito(13, MRVDesign::Weight::semibold);
}

} // namespace

CapsuleButton::CapsuleButton(const QString& text, std::function<void()> action, QWidget* parent)
    : HoverButton(std::move(action), parent) {
    setText(text);
    setFont(textFont());
    setFixedHeight(capsuleHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CapsuleButton::sizeHint() const {
    const Look current = look();
    double width = 2 * current.padding + QFontMetricsF(textFont()).horizontalAdvance(text());
    if (!current.symbol.isEmpty())
        width += SymbolIcons::width(current.symbol, current.symbolSize, current.symbolWeight) +
                 current.spacing;
    // Rounded up, since a width of 71.3 cut to 71 would leave the text short of room.
    return {static_cast<int>(std::ceil(width)), capsuleHeight};
}

void CapsuleButton::paintEvent(QPaintEvent*) {
    const Look current = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a unit so that the outline, 1 wide and centred on the path, stays inside the
    // widget: at 30 high it runs from 0.5 to 29.5.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.fillPath(path, current.fill);
    painter.setPen(QPen(current.outline, 1));
    painter.drawPath(path);

    double x = current.padding;
    if (!current.symbol.isEmpty()) {
        const double symbolWidth =
            SymbolIcons::width(current.symbol, current.symbolSize, current.symbolWeight);
        SymbolIcons::paint(painter, QPointF(x + symbolWidth / 2, capsuleHeight / 2.0),
                           current.symbol, current.foreground, current.symbolSize,
                           current.symbolWeight);
        x += symbolWidth + current.spacing;
    }
    painter.setFont(textFont());
    painter.setPen(current.foreground);
    painter.drawText(QRectF(x, 0, width() - x, capsuleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}
