#pragma once

#include "ui/stats/HeroTile.h"

#include <QWidget>

class QLabel;
class HeroValue;

// A headline tile drawn from its `HeroTile`: the caption in capitals, the figure with its
// unit, and the line of context at the foot. Tiles of one row keep their figures on one line:
// a caption that wraps makes room above the figures of all of them (`alignCaptions`).
class HeroTileView : public QWidget {
    Q_OBJECT

public:
    explicit HeroTileView(QWidget* parent = nullptr);

    void setTile(const HeroTile& tile);
    const HeroTile& tile() const { return m_tile; }
    // The height of the caption's block at the tile's width.
    int captionHeight() const;

    // Gives the captions of a row of tiles the height of the tallest, so that their figures
    // stand on one line.
    static void alignCaptions(const QList<HeroTileView*>& row);

signals:
    // The tile's width changed: its caption may wrap differently.
    void widthChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    HeroTile m_tile;
    QLabel* m_eyebrow;
    HeroValue* m_value;
    class ElidedLabel* m_delta;
};
