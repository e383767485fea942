/*
 * Implements a frameless window that hands dragging to the window system. A left press is tested
 * by startsDrag against the window's current size; other presses take the normal QWidget path.
 */
#include "ui/signin/KeyableBorderlessWindow.h"

#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

KeyableBorderlessWindow::KeyableBorderlessWindow(QSize size, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setFixedSize(size);
}

// Lower bounds are inclusive and upper bounds exclusive. For a width of 520, x from 0 to 459 and y
// from 0 to 43 start a move; the height plays no part.
bool KeyableBorderlessWindow::startsDrag(const QPoint& position, const QSize& size) {
    return position.y() >= 0 && position.y() < dragStripHeight && position.x() >= 0 &&
           position.x() < size.width() - buttonZoneWidth;
}

void KeyableBorderlessWindow::centerOnScreen() {
    const QScreen* target = screen();
    if (!target)
        return;
    QRect frame(QPoint(), size());
    frame.moveCenter(target->availableGeometry().center());
    move(frame.topLeft());
}

void KeyableBorderlessWindow::mousePressEvent(QMouseEvent* event) {
    // windowHandle() is null until the native window exists, and the system move needs it.
    if (event->button() == Qt::LeftButton && startsDrag(event->position().toPoint(), size()) &&
        windowHandle()) {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}
