#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// Whether a plain label keeps to one line or wraps at word boundaries.
enum class TextWrap { none, words };

// A label that shows its text as plain text (never as rich text), in the font and colour.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color,
                   TextWrap wrap = TextWrap::none);

// Sets the colour a label (or any widget that draws text in its palette's text colours) draws
// its text in.
void setTextColor(QWidget* widget, const QColor& color);
