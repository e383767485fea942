#pragma once

#include "stores/StatsRangePeriod.h"

#include <QWidget>

class QAbstractButton;

// The period buttons "7d", "30d", "90d" and "All time" in one white rounded row; the chosen one
// white on ink.
class RangeSelector : public QWidget {
    Q_OBJECT

public:
    explicit RangeSelector(QWidget* parent = nullptr);

    StatsRangePeriod selection() const { return m_selection; }
    void setSelection(StatsRangePeriod period);
    QAbstractButton* button(StatsRangePeriod period) const;

signals:
    void selectionChanged(StatsRangePeriod period);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StatsRangePeriod m_selection = StatsRangePeriod::thirtyDays;
    QList<QAbstractButton*> m_buttons;
};
