#pragma once

#include "stores/StatsRangePeriod.h"
#include "stores/TranscriptStats.h"
#include "ui/stats/StatsCardFrame.h"

#include <QList>

class AppIconCache;
class DestRow;
class QLabel;
class StatsCardHeader;

// "Top destinations": the applications that received the period's words, the first eight in
// two columns, each with a bar against the first.
class DestinationsCard : public StatsCardFrame {
    Q_OBJECT

public:
    explicit DestinationsCard(AppIconCache& icons, QWidget* parent = nullptr);

    void setApps(const QList<AppUsage>& apps, StatsRangePeriod period);

    const StatsCardHeader* header() const { return m_header; }
    // The rows shown, in reading order.
    QList<const DestRow*> shownRows() const;
    bool showsEmptyText() const;

private:
    StatsCardHeader* m_header;
    QLabel* m_empty;
    QWidget* m_grid;
    QList<DestRow*> m_rows;
};
