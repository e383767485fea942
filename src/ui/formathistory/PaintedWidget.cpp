/*
 * Gives a stored drawing function an antialiased painter and the widget's whole rectangle at each
 * repaint; the function must be callable, since paintEvent() invokes it directly.
 */
#include "ui/formathistory/PaintedWidget.h"

#include <QPainter>

PaintedWidget::PaintedWidget(QSize size, Painter painter, QWidget* parent)
    : QWidget(parent) {
    setDrawing(size, std::move(painter));
}

void PaintedWidget::setDrawing(QSize size, Painter painter) {
    m_painter = std::move(painter);
    setFixedSize(size);
    update();
}

void PaintedWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    m_painter(painter, QRectF(rect()));
}
