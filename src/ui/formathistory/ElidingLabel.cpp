/*
 * Paints the text on one line, shortened on the right when it is wider than the contents, and
 * reports the same shortening through textFit, so both have to use the same room and elision.
 */
#include "ui/formathistory/ElidingLabel.h"

#include <QPainter>

ElidingLabel::ElidingLabel(QWidget* parent)
    : QLabel(parent) {
    // Markup in the text is shown as typed.
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Three ellipses wide, so a layout may shrink the label below its full text.
QSize ElidingLabel::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3, sizeHint().height()};
}

void ElidingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
}

QList<TextFit::Text> ElidingLabel::textFit() const {
    const QFontMetrics metrics = fontMetrics();
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, contentsRect().width());
    const QRect room = contentsRect();
    return {{text(),
             QRectF(room.x(), room.y(), std::min(room.width(), metrics.horizontalAdvance(shown)),
                    std::min(room.height(), metrics.height())),
             shown != text()}};
}
