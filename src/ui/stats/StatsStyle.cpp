/*
 * Makes and colours text labels through their palette.
 */
#include "ui/stats/StatsStyle.h"

#include <QLabel>

namespace StatsStyle {

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* result = new QLabel(text, parent);
    // Markup in the text is shown literally.
    result->setTextFormat(Qt::PlainText);
    result->setFont(font);
    setTextColor(result, color);
    return result;
}

QColor faded(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

void setTextColor(QLabel* label, const QColor& color) {
    // Working on a copy of the label's palette keeps its other colours.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace StatsStyle
