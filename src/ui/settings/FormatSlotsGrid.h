#pragma once

#include "app/AppSettings.h"
#include "service/V2Prompt.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class FormatSlotCell;

// The nine format slots in three rows of three, 8 apart.
class FormatSlotsGrid : public QWidget {
    Q_OBJECT
public:
    using Resolve = std::function<std::optional<V2Prompt>(const QString&)>;
    using IsMissing = std::function<bool(const QString&)>;

    FormatSlotsGrid(std::function<void(int)> onRemove, QWidget* parent = nullptr);

    // Shows each slot as it reads from the list, the format found by `resolve`.
    void setSlots(const AppSettings::FormatSlots& list, const Resolve& resolve,
                  const IsMissing& isMissing);
    [[nodiscard]] const QList<FormatSlotCell*>& cells() const { return m_cells; }

private:
    QList<FormatSlotCell*> m_cells;
};
