/*
 * Makes labels that show their text literally, since the plain-text format keeps Qt from
 * interpreting markup, and colours them through the palette.
 */
#include "ui/transcripts/TranscriptsStyle.h"

#include <QLabel>

namespace TranscriptsStyle {

QLabel* label(const QString& text, const QFont& font, const QColor& colour) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace TranscriptsStyle
