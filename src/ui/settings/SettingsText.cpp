#include "ui/settings/SettingsText.h"

#include "ui/MRVDesign.h"
#include "ui/settings/WrappingLabel.h"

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
    auto* result = new WrappingLabel(parent);
    result->setText(text);
    result->setFont(font);
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, color);
    result->setPalette(palette);
    return result;
}

} // namespace SettingsText
