#pragma once

#include <QWidget>

// A 1-pixel cream2 line between sections: across the layout (fixed height) when horizontal,
// down it (fixed width) when vertical.
class HairlineRule : public QWidget {
public:
    explicit HairlineRule(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);
};
