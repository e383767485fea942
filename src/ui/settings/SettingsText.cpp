#include "ui/settings/SettingsText.h"

#include "ui/MRVDesign.h"

#include <QLabel>
#include <QPalette>

namespace SettingsText {

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QLabel* wrapping(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    QLabel* result = label(text, font, color, parent);
    result->setWordWrap(true);
    result->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return result;
}

QWidget* rule(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, MRVDesign::cream2);
    line->setPalette(palette);
    return line;
}

} // namespace SettingsText
