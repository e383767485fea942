#pragma once

#include "ui/formathistory/FormatHistoryListing.h"

#include <QAbstractListModel>

// The rows of the format history list: section labels and runs, with the page's selected run.
class FormatHistoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces every row. `entries` is the list the rows point into; the model keeps it.
    void setRows(const QList<FormatHistoryEntry>& entries, QList<FormatHistoryListing::Row> rows);
    // The run whose rows are highlighted.
    void setSelectedID(const std::optional<QUuid>& id);

    const FormatHistoryListing::Row& rowAt(int row) const { return m_rows[row]; }
    bool isSelected(const FormatHistoryEntry& run) const { return m_selectedID == run.id; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<FormatHistoryEntry> m_entries;
    QList<FormatHistoryListing::Row> m_rows;
    std::optional<QUuid> m_selectedID;
};
