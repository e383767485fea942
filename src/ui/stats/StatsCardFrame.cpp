/*
 * Gives a card its painted background and the padded vertical layout that its contents are added
 * to.
 */
#include "ui/stats/StatsCardFrame.h"

#include "ui/MRVDesign.h"

#include <QPainter>
#include <QVBoxLayout>

StatsCardFrame::StatsCardFrame(int spacing, QWidget* parent)
    : QWidget(parent)
    , m_body(new QVBoxLayout(this)) {
    m_body->setContentsMargins(20, 20, 20, 20);
    m_body->setSpacing(spacing);
    // Spare height stays below the contents instead of being spread between them.
    m_body->setAlignment(Qt::AlignTop);
}

void StatsCardFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(MRVDesign::cream2, 1));
    painter.setBrush(MRVDesign::paper);
    // Insetting by half the pen's width keeps the outline inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
}
