/*
 * Paints the tile and symbol from the hover flag that HoverButton keeps and repaints for.
 */
#include "ui/kit/MRVIconButton.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"

#include <QPainter>
#include <QPainterPath>

MRVIconButton::MRVIconButton(const QString& systemImage, const QString& help,
                             std::function<void()> action, QWidget* parent)
    : HoverButton(std::move(action), parent)
    , m_systemImage(systemImage) {
    setFixedSize(side, side);
    setToolTip(help);
}

void MRVIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    // On a side of 30 the path runs from 0.5 to 29.5, so its 1-pixel stroke covers whole pixels at
    // the edges.
    tile.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    if (hovering())
        painter.fillPath(tile, MRVDesign::cream2);
    painter.setPen(QPen(MRVDesign::cream2, 1));
    painter.drawPath(tile);
    // The centre is taken from a QRectF, which gives 15; QRect::center() would give 14.
    SymbolIcons::paint(painter, QRectF(rect()).center(), m_systemImage,
                       hovering() ? MRVDesign::ink : MRVDesign::inkSoft, 13,
                       MRVDesign::Weight::regular);
}
