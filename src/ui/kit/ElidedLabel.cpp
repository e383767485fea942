/*
 * Draws one line of text cut to the current width. The full text stays in m_text, and shownText()
 * shortens it afresh for each paint or query, so a resize needs no bookkeeping. Only the natural
 * width is cached, and it has to be dropped whenever the text or the font changes.
 */
#include "ui/kit/ElidedLabel.h"

#include "ui/kit/OneLineText.h"

#include <QEvent>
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
    // Kept, the old text's width would go to the layout as the new one's.
    m_natural.reset();
    updateGeometry();
    update();
}

QString ElidedLabel::shownText() const {
    return OneLineText::elided(fontMetrics(), m_text, width());
}

QSize ElidedLabel::sizeHint() const {
    // Rounded up: the elision compares the text's exact width with the label's, so a width
    // rounded down would shorten a text that was meant to fit.
    if (!m_natural)
        m_natural = OneLineText::advance(QFontMetricsF(font()), m_text);
    return {static_cast<int>(std::ceil(*m_natural)), fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    // A minimum width of 0 lets the layout squeeze the label as far as it must.
    return {0, fontMetrics().height()};
}

void ElidedLabel::changeEvent(QEvent* event) {
    // The next sizeHint() then measures in the new font.
    if (event->type() == QEvent::FontChange)
        m_natural.reset();
    QWidget::changeEvent(event);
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
