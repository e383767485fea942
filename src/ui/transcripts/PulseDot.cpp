/*
 * Turns a moment into a phase of the pulse and paints that phase, keeping no state between calls,
 * so dots painted for the same moment match.
 */
#include "ui/transcripts/PulseDot.h"

#include "ui/MRVDesign.h"

#include <QPainter>
#include <QTimeZone>

#include <cmath>

namespace PulseDot {

double progress(const QDateTime& moment) {
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    constexpr qint64 period = 1600;
    // The remainder is negative before 2001: 400 ms earlier gives -400, which becomes 1200 and a
    // progress of 0.75.
    qint64 into = reference.msecsTo(moment) % period;
    if (into < 0)
        into += period;
    return static_cast<double>(into) / period;
}

void paint(QPainter& painter, const QPointF& centre, double progress) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(MRVDesign::red);
    painter.drawEllipse(centre, side / 2, side / 2);
    QColor ring = MRVDesign::red;
    ring.setAlphaF(static_cast<float>((1 - progress) * 0.55));
    const double scale = 1 + 2 * progress;
    // The stroke scales with the ring, as a scaled view draws it.
    painter.setPen(QPen(ring, 1.5 * scale));
    painter.setBrush(Qt::NoBrush);
    // At 0 the ring's outer edge is 2.25 + 0.75 = 3, exactly the dot's edge; near 1 it reaches 9.
    const double radius = (side - 1.5) / 2 * scale;
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}

} // namespace PulseDot
