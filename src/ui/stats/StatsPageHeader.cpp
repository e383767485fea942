/*
 * Provides the bar's row layout for others to fill and paints its background.
 */
#include "ui/stats/StatsPageHeader.h"

#include "ui/MRVDesign.h"

#include <QHBoxLayout>
#include <QPainter>

StatsPageHeader::StatsPageHeader(QWidget* parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this)) {
    m_row->setContentsMargins(24, 14, 24, 14);
    m_row->setSpacing(14);
}

void StatsPageHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), MRVDesign::cream);
    // Drawn after the background, which would otherwise cover it.
    painter.fillRect(QRect(0, height() - 1, width(), 1), MRVDesign::cream2);
}
