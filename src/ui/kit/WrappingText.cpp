/*
 * Lays out and paints an HTML document whose height follows its width. One mutable document serves
 * both measuring and painting, and its text width is whatever the last call left there. Each
 * method that measures or paints therefore sets the width it needs first.
 */
#include "ui/kit/WrappingText.h"

#include <QPainter>
#include <QTextOption>

#include <cmath>

WrappingText::WrappingText(const QFont& font, QWidget* parent)
    : QWidget(parent) {
    m_document.setDocumentMargin(0);
    m_document.setDefaultFont(font);
    QTextOption option = m_document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_document.setDefaultTextOption(option);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrappingText::setHtml(const QString& html) {
    m_document.setHtml(html);
    updateGeometry();
    update();
}

int WrappingText::heightForWidth(int width) const {
    m_document.setTextWidth(width);
    return static_cast<int>(std::ceil(m_document.size().height()));
}

QSize WrappingText::sizeHint() const {
    // A text width of -1 turns wrapping off, which gives the natural width. Rounding up keeps a
    // fraction of a pixel from forcing an extra line.
    m_document.setTextWidth(-1);
    const int natural = static_cast<int>(std::ceil(m_document.size().width()));
    return {natural, heightForWidth(natural)};
}

QSize WrappingText::minimumSizeHint() const {
    // A minimum width of 0 lets a layout shrink the widget freely; the height is the one needed at
    // the current width, taken as at least 1.
    return {0, heightForWidth(std::max(width(), 1))};
}

void WrappingText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_document.setTextWidth(width());
    m_document.drawContents(&painter, rect());
}
