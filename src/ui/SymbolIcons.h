#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The named symbol images the views ask for ("checkmark", "xmark", "waveform", ...) and the
// brand icon "MRVMenuBarIcon", drawn from the embedded SVG files (Lucide icons, ISC licence,
// and the application's own mark) in one colour.
class SymbolIcons {
public:
    // The embedded file of a symbol name, or empty for a name without one.
    static QString resourcePath(const QString& symbol);

    // The symbol drawn in the colour at size × size device-independent pixels, its lines
    // strokeWidth units of the 24-unit grid wide (2 is regular, 3 heavy); a null pixmap when
    // the name has no file.
    static QPixmap pixmap(const QString& symbol, const QColor& color, int size,
                          qreal devicePixelRatio = 1.0, double strokeWidth = 2.0);
    // The symbol at the usual tray and menu sizes; a null icon when the name has no file.
    static QIcon icon(const QString& symbol, const QColor& color);
};
