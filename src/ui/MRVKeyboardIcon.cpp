/*
 * Paints the application's mark into a new pixmap: a rounded tile, three centred rows of keys and
 * a wide bar below. Coordinates are in grid units, and the painter's scale turns them into the
 * requested size.
 */
#include "ui/MRVKeyboardIcon.h"

#include "ui/MRVDesign.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The mark is laid out on a 56-unit grid and scaled to the requested size.
constexpr qreal grid = 56.0;

void drawKey(QPainter& painter, const QRectF& rect, const QColor& colour) {
    QPainterPath key;
    key.addRoundedRect(rect, 1.6, 1.6);
    painter.fillPath(key, colour);
}

} // namespace

QPixmap MRVKeyboardIcon::pixmap(int side, qreal devicePixelRatio) {
    // The buffer holds device pixels while painting uses logical ones: side 32 at ratio 2 gives 64
    // by 64 pixels, still addressed as 32 by 32.
    QPixmap image(QSize(side, side) * devicePixelRatio);
    image.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap has undefined contents, and the tile's rounded corners leave some of them
    // uncovered.
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / grid, side / grid);

    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, grid, grid), 13, 13);
    painter.fillPath(tile, MRVDesign::ink);

    constexpr qreal keySize = 6.0;
    constexpr qreal gap = 2.4;
    const qreal rowWidths[] = {5, 5, 4};
    for (int row = 0; row < 3; ++row) {
        const int keys = static_cast<int>(rowWidths[row]);
        // Five keys take 5 * 6 + 4 * 2.4 = 39.6 units and start at 8.2; four take 31.2 and start
        // at 12.4.
        const qreal width = keys * keySize + (keys - 1) * gap;
        const qreal left = (grid - width) / 2;
        const qreal top = 13 + row * (keySize + gap);
        for (int key = 0; key < keys; ++key)
            drawKey(painter, QRectF(left + key * (keySize + gap), top, keySize, keySize),
                    MRVDesign::paper);
    }
    // Takes the place of a fourth row: top at 38.2, from 15 to 41 across.
    drawKey(painter, QRectF(15, 13 + 3 * (keySize + gap), grid - 30, keySize), MRVDesign::pink);
    return image;
}
