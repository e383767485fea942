#pragma once

#include <QWidget>

#include <functional>

// A small fixed-size widget drawn by a function: badges, chips, symbols.
class PaintedWidget : public QWidget {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter&, const QRectF&)>;

    PaintedWidget(QSize size, Painter painter, QWidget* parent = nullptr);

    // Changes the size and the drawing.
    void setDrawing(QSize size, Painter painter);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Painter m_painter;
};
