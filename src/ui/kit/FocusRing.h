#pragma once

class QWidget;

// Whether a painted control shows that it has the focus: only when the focus came from the
// keyboard, as the platform style does.
namespace FocusRing {

bool visible(const QWidget& widget);

} // namespace FocusRing
