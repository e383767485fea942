/*
 * Paints a symbol in a rounded square, choosing fill and symbol colour from the hover state at
 * each repaint.
 */
#include "ui/formathistory/RectIconButton.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"

#include <QPainter>
#include <QPainterPath>

RectIconButton::RectIconButton(const QString& systemImage, const QColor& tint, const QString& help,
                               std::function<void()> action, QWidget* parent)
    : HoverButton(std::move(action), parent) {
    setFixedSize(32, 32);
    setSymbol(systemImage, tint, help);
}

void RectIconButton::setSymbol(const QString& systemImage, const QColor& tint,
                               const QString& help) {
    m_systemImage = systemImage;
    m_tint = tint;
    // Escaped so that markup characters in the help text aren't read as tags by the tooltip.
    setToolTip(help.toHtmlEscaped());
    update();
}

void RectIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half a pixel inward keeps the 1-pixel line whole: its centre runs from 0.5 to 31.5 and its
    // outer edge meets the widget's.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    if (hovering())
        painter.fillPath(path, MRVDesign::cream);
    painter.setPen(QPen(MRVDesign::cream2, 1));
    painter.drawPath(path);
    SymbolIcons::paint(painter, QRectF(rect()).center(), m_systemImage,
                       hovering() ? MRVDesign::ink : m_tint, 12.5, MRVDesign::Weight::regular);
}
