/*
 * Serves section labels and runs to a list view as one flat column, and keeps the selected run by
 * id, apart from the view's own selection.
 */
#include "ui/formathistory/FormatHistoryListModel.h"

void FormatHistoryListModel::setRows(const QList<FormatHistoryEntry>& entries,
                                     QList<FormatHistoryListing::Row> rows) {
    beginResetModel();
    // QList shares its storage on copy, so the row pointers stay valid while this copy lives and
    // is not detached.
    m_entries = entries;
    m_rows = std::move(rows);
    endResetModel();
}

void FormatHistoryListModel::setSelectedID(const std::optional<QUuid>& id) {
    if (id == m_selectedID)
        return;
    m_selectedID = id;
    // A pinned run can fill two rows, so the full range is announced.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

int FormatHistoryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant FormatHistoryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    const FormatHistoryListing::Row& row = m_rows[index.row()];
    return row.run ? row.run->formatTitle : row.label;
}

Qt::ItemFlags FormatHistoryListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return m_rows[index.row()].run ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
