#pragma once

#include "ui/MRVDesign.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

// The named symbol images the views ask for ("checkmark", "doc.on.doc", "xmark.circle.fill",
// ...) and the brand icon "MRVMenuBarIcon", drawn from the embedded SVG files (Lucide icons,
// ISC licence, and the application's own mark) in one colour. Names ending in ".fill" draw
// their shape filled, with the inner details cut out of it.
class SymbolIcons {
public:
    // Every name that has a drawing.
    static QStringList names();
    // The embedded file of a symbol name, or empty for a name without one.
    static QString resourcePath(const QString& symbol);

    // The line width, in units of the 24-unit grid, of a symbol drawn at a font weight.
    static double strokeWidth(MRVDesign::Weight weight);
    // The side of the square a symbol takes when drawn "in the system font at fontSize".
    static double boxSize(double fontSize);

    // The width a symbol's shape takes when drawn "in the system font at fontSize"; a row lays
    // the symbol out at this width, and paint() centres it on the middle of that slot.
    static double width(const QString& symbol, double fontSize, MRVDesign::Weight weight);

    // The symbol drawn in the colour at size × size device-independent pixels, its lines
    // strokeWidth units of the 24-unit grid wide (2 is regular, 3 heavy); a null pixmap when
    // the name has no file.
    static QPixmap pixmap(const QString& symbol, const QColor& color, int size,
                          qreal devicePixelRatio = 1.0, double strokeWidth = 2.0);
    // Draws the symbol as if set in the system font at fontSize and weight, centred on `centre`.
    static void paint(QPainter& painter, const QPointF& centre, const QString& symbol,
                      const QColor& color, double fontSize, MRVDesign::Weight weight);
    // The symbol at the usual tray and menu sizes; a null icon when the name has no file.
    static QIcon icon(const QString& symbol, const QColor& color);
};
