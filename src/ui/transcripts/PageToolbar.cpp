/*
 * Owns a padded row for others to fill and paints the strip behind it.
 */
#include "ui/transcripts/PageToolbar.h"

#include "ui/MRVDesign.h"

#include <QPainter>

PageToolbar::PageToolbar(QWidget* parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this)) {
    m_row->setContentsMargins(20, 12, 20, 12);
    m_row->setSpacing(12);
    // Fixed vertically, the bar keeps its row's height when the page grows.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PageToolbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), MRVDesign::cream);
    painter.fillRect(QRect(0, height() - 1, width(), 1), MRVDesign::cream2);
}
