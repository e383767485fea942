/*
 * Renders a symbol centred on a dark rounded tile, once for each tray size, and collects the
 * results into one icon. A symbol without a pixmap yields a null image, which in turn makes the
 * whole icon null.
 */
#include "ui/menubar/TrayIconArt.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace {

constexpr int trayIconSizes[] = {16, 22, 24, 32, 48, 64};
// The glyph's share of the tile, and the tile's corner radius as a share of its side.
constexpr double kTrayGlyphShare = 0.72;
constexpr double kTrayCornerShare = 0.24;

} // namespace

namespace TrayIconArt {

QImage image(const QString& symbol, const std::optional<QColor>& tint, int size) {
    const int glyphSide = static_cast<int>(std::lround(size * kTrayGlyphShare));
    const QPixmap glyph = SymbolIcons::pixmap(symbol, tint.value_or(glyphColor), glyphSide);
    if (glyph.isNull())
        return {};
    QImage result(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the tile does not cover its corners, so these must
    // be cleared first.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, size, size), size * kTrayCornerShare, size * kTrayCornerShare);
    painter.fillPath(tile, MRVDesign::ink);
    // At size 16 the glyph is 12 wide and starts at 2. At 24 it is 17, and the odd pixel left over
    // goes to the right and bottom.
    const int offset = (size - glyphSide) / 2;
    painter.drawPixmap(offset, offset, glyph);
    return result;
}

QIcon icon(const QString& symbol, const std::optional<QColor>& tint) {
    QIcon result;
    for (int size : trayIconSizes) {
        const QImage drawn = image(symbol, tint, size);
        // One failed size discards the icon, so a caller gets either all the sizes or a null icon.
        if (drawn.isNull())
            return {};
        result.addPixmap(QPixmap::fromImage(drawn));
    }
    return result;
}

} // namespace TrayIconArt
