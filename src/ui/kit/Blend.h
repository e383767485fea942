#pragma once

#include <QColor>

// Colours between two looks, for animated changes of state.
namespace Blend {

// `from` at 0, `to` at 1, channel by channel (alpha included) in between; a fully clear end
// fades in or out the other end's colour.
QColor colors(QColor from, QColor to, double progress);

} // namespace Blend
