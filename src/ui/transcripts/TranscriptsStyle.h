#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;

// Pieces the transcripts window's views share.
namespace TranscriptsStyle {

// A plain-text label in the font and colour.
QLabel* label(const QString& text, const QFont& font, const QColor& colour);

} // namespace TranscriptsStyle
