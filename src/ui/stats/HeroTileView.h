#pragma once

#include "ui/stats/HeroTile.h"

#include <QWidget>

class QLabel;
class HeroValue;

// A headline tile drawn from its `HeroTile`: the caption in capitals, the figure with its
// unit, and the line of context at the foot.
class HeroTileView : public QWidget {
    Q_OBJECT

public:
    explicit HeroTileView(QWidget* parent = nullptr);

    void setTile(const HeroTile& tile);
    const HeroTile& tile() const { return m_tile; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HeroTile m_tile;
    QLabel* m_eyebrow;
    HeroValue* m_value;
    class ElidedLabel* m_delta;
};
