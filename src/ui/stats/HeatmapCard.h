#pragma once

#include "ui/stats/StatsCardFrame.h"

#include <span>
#include <vector>

// "Consistency": the last twelve weeks as a grid of day cells shaded by activity, today
// outlined.
class HeatmapCard : public StatsCardFrame {
    Q_OBJECT

public:
    explicit HeatmapCard(QWidget* parent = nullptr);

    void setHeatmap(std::span<const int> levels);

private:
    class Grid;

    Grid* m_grid;
};
