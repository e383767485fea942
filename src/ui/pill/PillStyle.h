#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QVariantAnimation>

#include <functional>

// The phase text, translucent whites and timing curves shared by the activity pill's parts. Sizes
// are device-independent pixels.
namespace PillStyle {

// The phase text style: "Gabarito" 14 semibold.
QFont phaseText();

// White at an opacity between 0 and 1.
QColor white(double opacity = 1.0);

// The standard ease-in, ease-out and ease-in-ease-out timing curves.
QEasingCurve easeIn();
QEasingCurve easeOut();
QEasingCurve easeInOut();

// Sets an animation up to run from `from` to `to` over durationMs and start again for ever,
// handing each value to onValue.
void configureLoop(QVariantAnimation& animation, double from, double to, int durationMs,
                   const QEasingCurve& curve, std::function<void(double)> onValue);

} // namespace PillStyle
