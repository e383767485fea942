/*
 * Draws the button's text alone, in a widget whose fixed size policy holds it to the text's
 * measured size in a layout.
 */
#include "ui/formathistory/PlainTextButton.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

PlainTextButton::PlainTextButton(const QString& text, const QFont& font, const QColor& colour,
                                 std::function<void()> action, QWidget* parent)
    : HoverButton(std::move(action), parent)
    , m_colour(colour) {
    setFont(font);
    setText(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PlainTextButton::setLabel(const QString& text) {
    setText(text);
    // With a fixed size policy, a layout makes room for a longer label only once it learns that
    // the hint changed.
    updateGeometry();
    update();
}

QSize PlainTextButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(text()))), int(std::ceil(metrics.height()))};
}

void PlainTextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(m_colour);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
}
