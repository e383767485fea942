#pragma once

#include "stores/TranscriptStats.h"
#include "ui/stats/StatsCardFrame.h"

class ModelRow;
class QLabel;
class StatsCardHeader;

// "Models used": how many of the period's recordings were transcribed in the cloud and how
// many on this computer.
class ModelsCard : public StatsCardFrame {
    Q_OBJECT

public:
    explicit ModelsCard(QWidget* parent = nullptr);

    void setEngines(const EngineSplit& engines);

    const StatsCardHeader* header() const { return m_header; }
    const ModelRow* onlineRow() const { return m_online; }
    const ModelRow* offlineRow() const { return m_offline; }
    bool showsEmptyText() const;
    // The note on untagged recordings; empty when not shown.
    QString noteText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    StatsCardHeader* m_header;
    QLabel* m_empty;
    ModelRow* m_online;
    ModelRow* m_offline;
    QLabel* m_note;
};
