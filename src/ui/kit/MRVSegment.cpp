/*
 * Builds a row of options whose clicks come back to the control. A click moves the selection first
 * and then emits selected(), so a slot already reads the new selection(). Calling setSelection()
 * from code emits nothing.
 */
#include "ui/kit/MRVSegment.h"

#include "ui/MRVDesign.h"
#include "ui/kit/MRVSegmentOption.h"

#include <QHBoxLayout>
#include <QPainter>

MRVSegment::MRVSegment(const QStringList& labels, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(4);
    for (int index = 0; index < labels.size(); ++index) {
        auto* option = new MRVSegmentOption(labels[index], [this, index] {
            setSelection(index);
            emit selected(index);
        });
        row->addWidget(option);
        m_options.append(option);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MRVSegment::setSelection(int index) {
    m_selection = index;
    // Each option ignores a state it already has, so only those that change repaint.
    for (int i = 0; i < m_options.size(); ++i)
        m_options[i]->setSelected(i == index);
}

void MRVSegment::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(MRVDesign::cream2);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}
