#pragma once

#include <QColor>
#include <QWidget>

// A container on a filled rounded rectangle, optionally outlined inside its edge by a dashed
// 1-pixel line.
class RoundedPanel : public QWidget {
    Q_OBJECT
public:
    RoundedPanel(const QColor& fill, double radius, QWidget* parent = nullptr);

    void setDashedOutline(const QColor& colour) { m_dash = colour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    double m_radius;
    QColor m_dash;
};
