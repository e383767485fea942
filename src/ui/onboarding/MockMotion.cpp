/*
 * Turns a time in seconds into caret, ring and bar values by arithmetic alone, keeping nothing
 * between calls, so equal times give equal pictures.
 */
#include "ui/onboarding/MockMotion.h"

#include <QTimeZone>

#include <cmath>
#include <numbers>

namespace MockMotion {

double secondsSinceReference(const QDateTime& moment) {
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return static_cast<double>(reference.msecsTo(moment)) / 1000.0;
}

bool caretVisible(double t) {
    return static_cast<long long>(std::floor(t)) % 2 == 0;
}

Pulse pulse(double t) {
    const double p = std::fmod(t, 1.5) / 1.5;
    return {(1 - p) * 0.55, 1 + 2 * p};
}

std::array<double, 5> barHeights(double t) {
    std::array<double, 5> heights{};
    for (int i = 0; i < 5; ++i) {
        // Each bar repeats every 0.5 s, shifted by 0.6 from its neighbour; u = 1 gives the full
        // 14.
        const double u = std::fmod(4 * t + 0.6 * i, 2.0);
        heights[i] = 4 + 10 * std::abs(std::sin(u * std::numbers::pi / 2));
    }
    return heights;
}

} // namespace MockMotion
