#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// Fonts and text labels of the statistics page.
namespace StatsStyle {

// A plain-text label in the font and colour, on one line unless it wraps.
QLabel* label(const QString& text, const QFont& font, const QColor& color,
              QWidget* parent = nullptr);

// The colour at an opacity from 0 to 1.
QColor faded(QColor color, double opacity);

// Sets the colour of a label's text.
void setTextColor(QLabel* label, const QColor& color);

} // namespace StatsStyle
