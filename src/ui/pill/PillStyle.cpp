/*
 * Builds the pill's shared font, colours and timing curves anew on each call, and prepares
 * endlessly looping animations that the caller owns and must start itself.
 */
#include "ui/pill/PillStyle.h"

#include "ui/MRVDesign.h"

#include <QPointF>

namespace {

// The two points are the curve's control points; it runs from (0, 0) to the (1, 1) added here,
// where Qt requires a spline to end.
QEasingCurve bezier(double x1, double y1, double x2, double y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

} // namespace

QFont PillStyle::phaseText() {
    return MRVDesign::gabarito(14, MRVDesign::Weight::semibold);
}

QColor PillStyle::white(double opacity) {
    QColor color(Qt::white);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QEasingCurve PillStyle::easeIn() {
    return bezier(0.42, 0, 1, 1);
}

QEasingCurve PillStyle::easeOut() {
    return bezier(0, 0, 0.58, 1);
}

QEasingCurve PillStyle::easeInOut() {
    return bezier(0.42, 0, 0.58, 1);
}

void PillStyle::configureLoop(QVariantAnimation& animation, double from, double to, int durationMs,
                              const QEasingCurve& curve, std::function<void(double)> onValue) {
    animation.setStartValue(from);
    animation.setEndValue(to);
    animation.setDuration(durationMs);
    animation.setEasingCurve(curve);
    animation.setLoopCount(-1);
    // With the animation as context, the connection lasts as long as the animation. Connecting
    // last keeps the setup above from reaching onValue.
    QObject::connect(
        &animation, &QVariantAnimation::valueChanged, &animation,
        [onValue = std::move(onValue)](const QVariant& value) { onValue(value.toDouble()); });
}
