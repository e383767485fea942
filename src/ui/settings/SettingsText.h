#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// Texts of the settings window.
namespace SettingsText {

// A plain-text label in the font and colour that wraps onto as many lines as it needs.
QLabel* wrapping(const QString& text, const QFont& font, const QColor& color,
                 QWidget* parent = nullptr);

} // namespace SettingsText
