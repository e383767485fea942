/*
 * Combines the widget's own focus with a flag that Qt keeps on its window.
 */
#include "ui/kit/FocusRing.h"

#include <QWidget>

namespace FocusRing {

bool visible(const QWidget& widget) {
    return widget.hasFocus() && widget.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

} // namespace FocusRing
