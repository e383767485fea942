#pragma once

#include "ui/kit/TextFit.h"

#include <QString>

class QPainter;
class QPointF;
class QSizeF;

// The language code badge of the language picker: the code's badge text in small heavy
// monospaced capitals on a cream tile of radius 3.
namespace LanguageCodeBadge {

QSizeF size(const QString& code);
// Draws the badge of `code` with its left edge at `left`, centred on `centreY`; returns its
// width.
double paint(QPainter& painter, double left, double centreY, const QString& code);
// The badge's text as paint() draws it there.
TextFit::Text textFit(double left, double centreY, const QString& code);

} // namespace LanguageCodeBadge
