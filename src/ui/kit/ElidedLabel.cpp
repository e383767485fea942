#include "ui/kit/ElidedLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

ElidedLabel::ElidedLabel(const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_color(color) {
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(m_text, Qt::ElideRight, width());
}

QSize ElidedLabel::sizeHint() const {
    // Rounded up: the elision compares the text's exact width with the label's, so a width
    // rounded down would shorten a text that was meant to fit.
    return {static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_text))),
            fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(m_color);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

QList<TextFit::Text> ElidedLabel::textFit() const {
    const QString shown = shownText();
    return {{m_text,
             QRectF(0, 0, std::min(width(), fontMetrics().horizontalAdvance(shown)),
                    fontMetrics().height()),
             shown != m_text}};
}
