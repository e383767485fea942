#pragma once

#include "ui/stats/StatsCardFrame.h"

#include <QtGlobal>

#include <span>
#include <vector>

// "When you dictate": the period's words by hour of the day as 24 bars, the busiest in red.
class HourlyCard : public StatsCardFrame {
    Q_OBJECT

public:
    explicit HourlyCard(QWidget* parent = nullptr);

    void setHourly(std::span<const qint64> hourly);

    // The 24 bars in this card's coordinates, hour 0 first.
    QList<QRectF> barRects() const;
    int peakHour() const;

private:
    class Bars;

    Bars* m_bars;
};
