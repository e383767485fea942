#pragma once

#include <QDateTime>

#include <array>

// The motion of the how-it-works page's mock window, a function of the time alone: t is in
// seconds since 1 January 2001 00:00:00 UTC, fractions included.
namespace MockMotion {

double secondsSinceReference(const QDateTime& moment);

// The caret shows during even whole seconds and hides during odd ones.
bool caretVisible(double t);

// The listening dot's ring: it grows from the dot's size to three times it while fading from
// 0.55 to nothing, every 1.5 s.
struct Pulse {
    double opacity;
    double scale;
};
Pulse pulse(double t);

// The five waveform bars, left to right, between 4 and 14 high.
std::array<double, 5> barHeights(double t);

} // namespace MockMotion
