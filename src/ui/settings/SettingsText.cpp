/*
 * Makes wrapping labels ready to use; without a parent, the caller must place the result in a
 * layout or otherwise own it.
 */
#include "ui/settings/SettingsText.h"

#include "ui/MRVDesign.h"
#include "ui/kit/PlainLabel.h"
#include "ui/settings/WrappingLabel.h"

#include <QLabel>

namespace SettingsText {

QLabel* wrapping(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* result = new WrappingLabel(parent);
    result->setText(text);
    result->setFont(font);
    setTextColor(result, color);
    return result;
}

} // namespace SettingsText
