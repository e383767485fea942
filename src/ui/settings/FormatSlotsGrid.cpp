/*
 * Builds a fixed set of cells once, three to a row, and refills them all whenever setSlots is
 * called. Each cell passes its own index to onRemove, and setSlots only reads the list, so the
 * caller has to store a change and call it again.
 */
#include "ui/settings/FormatSlotsGrid.h"

#include "ui/settings/FormatSlotCell.h"

#include <QGridLayout>

FormatSlotsGrid::FormatSlotsGrid(std::function<void(int)> onRemove, QWidget* parent)
    : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    for (int i = 0; i < AppSettings::formatSlotCount; ++i) {
        auto* cell = new FormatSlotCell(i, [onRemove, i] { onRemove(i); });
        grid->addWidget(cell, i / 3, i % 3);
        m_cells.append(cell);
    }
    for (int column = 0; column < 3; ++column)
        grid->setColumnStretch(column, 1);
}

void FormatSlotsGrid::setSlots(const AppSettings::FormatSlots& list, const Resolve& resolve,
                               const IsMissing& isMissing) {
    for (FormatSlotCell* cell : m_cells) {
        // A list shorter than the grid leaves the remaining cells empty.
        const std::optional<QString> id =
            cell->index() < list.size() ? list[cell->index()] : std::nullopt;
        if (!id || id->isEmpty()) {
            cell->setContent(std::nullopt, false, false);
            continue;
        }
        const std::optional<V2Prompt> prompt = resolve(*id);
        // An id without a prompt marks the cell unresolved, so it stays filled and removable.
        cell->setContent(prompt, isMissing(*id), !prompt);
    }
}
