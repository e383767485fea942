#pragma once

#include <QPixmap>

// The application's mark: a keyboard on an ink tile with a pink space bar, drawn at any size.
namespace MRVKeyboardIcon {

QPixmap pixmap(int side, qreal devicePixelRatio = 1.0);

} // namespace MRVKeyboardIcon
