/*
 * Fills and outlines a rounded rectangle, inset by half a pixel so the 1-wide outline covers whole
 * pixels inside rect.
 */
#include "ui/formathistory/FieldFrame.h"

#include "ui/MRVDesign.h"

#include <QPainter>
#include <QPainterPath>

void FieldFrame::paint(QPainter& painter, const QRect& rect) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(path, MRVDesign::paper);
    painter.setPen(QPen(MRVDesign::cream2, 1));
    painter.drawPath(path);
}
