/*
 * Mixes colours linearly, holding progress and opacity within 0 to 1 so that an overshooting
 * animation stays at its end colour.
 */
#include "ui/kit/Blend.h"

#include <algorithm>

QColor Blend::colors(QColor from, QColor to, double progress) {
    // A clear end takes the other end's hue, so the way between never darkens.
    if (from.alpha() == 0)
        from = QColor(to.red(), to.green(), to.blue(), 0);
    // With both ends clear, the step above has already given them one hue, so this changes
    // nothing.
    if (to.alpha() == 0)
        to = QColor(from.red(), from.green(), from.blue(), 0);
    const double t = std::clamp(progress, 0.0, 1.0);
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(static_cast<float>(mix(from.redF(), to.redF())),
                            static_cast<float>(mix(from.greenF(), to.greenF())),
                            static_cast<float>(mix(from.blueF(), to.blueF())),
                            static_cast<float>(mix(from.alphaF(), to.alphaF())));
}

QColor Blend::faded(QColor color, double opacity) {
    // Scales the existing alpha: 0.5 faded by 0.5 becomes 0.25.
    color.setAlphaF(static_cast<float>(color.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return color;
}
