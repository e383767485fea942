#pragma once

#include <QRect>

class QPainter;

// The frame the search field and the filter menus share: 32 high, a paper rounded rectangle
// of radius 8 outlined in cream2.
namespace FieldFrame {

inline constexpr int height = 32;

void paint(QPainter& painter, const QRect& rect);

} // namespace FieldFrame
