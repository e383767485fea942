#pragma once

#include <QDateTime>
#include <QPointF>

class QPainter;

// The red recording dot with a ring that grows and fades once every 1.6 s, in step with the
// clock rather than with the moment it appeared.
namespace PulseDot {

constexpr double side = 6;
constexpr int ticksPerSecond = 24;

// How far the pulse has gone at that moment, from 0 up to (not including) 1.
double progress(const QDateTime& moment);
void paint(QPainter& painter, const QPointF& centre, double progress);

} // namespace PulseDot
