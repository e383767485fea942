/*
 * Builds labels that never interpret their text as markup, and recolours widgets through their
 * palette.
 */
#include "ui/kit/PlainLabel.h"

#include <QLabel>
#include <QPalette>

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, TextWrap wrap) {
    // The label has no parent yet: the caller, or the layout it is added to, must take ownership.
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(wrap == TextWrap::words);
    setTextColor(label, color);
    return label;
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    // QLabel draws with WindowText, while input widgets such as QLineEdit use Text, so both roles
    // are set.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}
