#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

#include <optional>

// The status icon as the system tray shows it. A tray on X11 neither tells its colours nor
// recolours a mask, and panels come light and dark, so the icon carries its own contrast: the
// glyph in near-white (or its tint) on a rounded ink tile. The tile reads on a light panel,
// the glyph on the tile on any panel.
namespace TrayIconArt {

// The glyph colour of untinted icons.
inline const QColor glyphColor{242, 242, 242};

// The symbol on its tile at the tray sizes; a null icon when the name has no file.
QIcon icon(const QString& symbol, const std::optional<QColor>& tint);
// One size of it.
QImage image(const QString& symbol, const std::optional<QColor>& tint, int size);

} // namespace TrayIconArt
