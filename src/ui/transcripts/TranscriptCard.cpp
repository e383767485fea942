/*
 * Paints a rounded, outlined card behind whatever a caller adds to column().
 */
#include "ui/transcripts/TranscriptCard.h"

#include "ui/MRVDesign.h"

#include <QPainter>
#include <QPainterPath>

TranscriptCard::TranscriptCard(QWidget* parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(24, 24, 24, 24);
    m_column->setSpacing(12);
}

void TranscriptCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset keeps the one-pixel outline inside the widget; on the bare rectangle
    // its outer half would be cut off.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.fillPath(shape, MRVDesign::paper);
    painter.setPen(QPen(MRVDesign::cream2, 1));
    painter.drawPath(shape);
}
