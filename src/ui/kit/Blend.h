#pragma once

#include <QColor>

// Colours between two looks (for animated changes of state) and colours at an opacity.
namespace Blend {

// `from` at 0, `to` at 1, channel by channel (alpha included) in between; a fully clear end
// fades in or out the other end's colour.
QColor colors(QColor from, QColor to, double progress);

// The colour with its opacity multiplied by `opacity` (0 to 1).
QColor faded(QColor color, double opacity);

} // namespace Blend
