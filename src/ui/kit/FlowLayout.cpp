/*
 * Places child items in wrapping rows. arrange() does the arithmetic on plain sizes, and the
 * height, the size hint and the final placement all go through it by way of arrangeShown(), so the
 * height promised for a width is the one the rows take. Items that report themselves empty, such
 * as those of hidden widgets, are left out throughout. The layout owns its items until takeAt()
 * hands one over.
 */
#include "ui/kit/FlowLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

FlowLayout::Arrangement FlowLayout::arrange(const QList<QSizeF>& sizes, double width,
                                            double spacing) {
    // With widths 40, 50 and 30, all 20 high, width 100 and spacing 10, the second child ends
    // exactly at 100 and stays; the third starts a row at y = 30, and the size is 100 by 50. A
    // child wider than the width still gets a row of its own, with no empty row above it, because
    // a break needs x > 0.
    Arrangement result;
    double x = 0;
    double y = 0;
    double rowHeight = 0;
    double usedWidth = 0;
    for (const QSizeF& size : sizes) {
        // x already holds the gap after the previous child, which counts against the width.
        if (x > 0 && x + size.width() > width) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        result.frames.append(QRectF(QPointF(x, y), size));
        rowHeight = std::max(rowHeight, size.height());
        x += size.width() + spacing;
        // x already includes the gap after this child, which is no part of the row's width.
        usedWidth = std::max(usedWidth, x - spacing);
    }
    result.size = QSizeF(usedWidth, y + rowHeight);
    return result;
}

FlowLayout::FlowLayout(double spacing, QWidget* parent)
    : QLayout(parent)
    , m_spacing(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // Deletes the layout items still held; the widgets belong to their parent widget.
    qDeleteAll(m_items);
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
    invalidate();
}

int FlowLayout::count() const {
    return static_cast<int>(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    // value() gives null for an index out of range, which is how Qt's walks over a layout find the
    // end.
    return m_items.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    // From here on the caller owns the item, and the destructor no longer deletes it.
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const {
    return {};
}

bool FlowLayout::hasHeightForWidth() const {
    return true;
}

QList<QLayoutItem*> FlowLayout::shownItems() const {
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            shown.append(item);
    }
    return shown;
}

FlowLayout::Arrangement FlowLayout::arrangeShown(double width) const {
    QList<QSizeF> sizes;
    for (QLayoutItem* item : shownItems())
        sizes.append(QSizeF(item->sizeHint()));
    return arrange(sizes, width, m_spacing);
}

int FlowLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const double inner = width - margins.left() - margins.right();
    return static_cast<int>(std::ceil(arrangeShown(inner).size.height())) + margins.top() +
           margins.bottom();
}

QSize FlowLayout::sizeHint() const {
    // No child passes an infinite width, so the ideal size is that of a single row.
    const QSizeF size = arrangeShown(std::numeric_limits<double>::infinity()).size;
    const QMargins margins = contentsMargins();
    return QSize(static_cast<int>(std::ceil(size.width())),
                 static_cast<int>(std::ceil(size.height()))) +
           QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::minimumSize() const {
    // Narrow enough to hold the widest child alone in a row.
    QSize size;
    for (QLayoutItem* item : shownItems())
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    // The base class stores the rectangle first; contentsRect() below is derived from it.
    QLayout::setGeometry(rect);
    const QRect inner = contentsRect();
    const QList<QLayoutItem*> shown = shownItems();
    const Arrangement arrangement = arrangeShown(inner.width());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // Frames and shown items match by index, since arrangeShown() walks the same filtered list
        // in the same order.
        const QRectF frame = arrangement.frames.at(i).translated(inner.topLeft());
        shown.at(i)->setGeometry(QRect(qRound(frame.x()), qRound(frame.y()), qRound(frame.width()),
                                       qRound(frame.height())));
    }
}
