#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// Labels of the settings window: always plain text, in one font and colour.
namespace SettingsText {

QLabel* label(const QString& text, const QFont& font, const QColor& color,
              QWidget* parent = nullptr);
// A label that wraps onto as many lines as it needs.
QLabel* wrapping(const QString& text, const QFont& font, const QColor& color,
                 QWidget* parent = nullptr);

} // namespace SettingsText
