#include "ui/transcripts/TranscriptListModel.h"

#include "stores/RecordingsStore.h"

TranscriptListModel::TranscriptListModel(RecordingsStore& store, Clock clock, const QTimeZone& zone,
                                         QObject* parent)
    : QAbstractListModel(parent)
    , m_store(store)
    , m_clock(std::move(clock))
    , m_zone(zone) {
    m_items = itemsFor({});
    connect(&store, &RecordingsStore::recordingsChanged, this, &TranscriptListModel::rebuild);
    rebuild();
}

int TranscriptListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

QVariant TranscriptListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::AccessibleTextRole)
        return {};
    const Item& entry = item(index.row());
    switch (entry.kind) {
    case Item::Kind::day:
        return DayGrouping::displayDate(DayGrouping::dayOf(groupOf(entry)), now(), m_zone);
    case Item::Kind::recording:
        return recordingOf(entry).id.toString(QUuid::WithoutBraces);
    default:
        return {};
    }
}

int TranscriptListModel::rowOf(const QUuid& id) const {
    for (std::size_t row = 0; row < m_items.size(); ++row)
        if (m_items[row].kind == Item::Kind::recording && recordingOf(m_items[row]).id == id)
            return static_cast<int>(row);
    return -1;
}

int TranscriptListModel::rowOfDay(QDate day) const {
    for (std::size_t row = 0; row < m_items.size(); ++row)
        if (m_items[row].kind == Item::Kind::day &&
            DayGrouping::dayOf(groupOf(m_items[row])) == day)
            return static_cast<int>(row);
    return -1;
}

RecordingList TranscriptListModel::filtered() const {
    const RecordingList& all = m_store.recordings();
    if (m_filter == TranscriptFilter::all || m_filter == TranscriptFilter::refined)
        return all;
    RecordingList kept;
    for (const StoredRecording& recording : all)
        if (TranscriptFilters::keeps(m_filter, recording))
            kept.append(recording);
    return kept;
}

void TranscriptListModel::setActiveFilter(TranscriptFilter filter) {
    if (filter == m_filter)
        return;
    m_filter = filter;
    rebuild();
    emit activeFilterChanged();
}

void TranscriptListModel::toggleExpansion(QDate day) {
    const bool expanding = !m_expanded.remove(day);
    if (expanding)
        m_expanded.insert(day);
    // Only the day's own rows come or go: the rest of the list keeps its items and layouts.
    const int header = rowOfDay(day);
    if (header < 0)
        return;
    const int group = item(header).group;
    const int count = static_cast<int>(m_groups[group].recordings.size());
    const auto first = m_items.begin() + header + 1;
    if (count > 0 && expanding) {
        beginInsertRows({}, header + 1, header + count);
        std::vector<Item> rows;
        rows.reserve(static_cast<std::size_t>(count));
        for (int recording = 0; recording < count; ++recording)
            rows.push_back({Item::Kind::recording, group, recording});
        m_items.insert(first, rows.begin(), rows.end());
        endInsertRows();
    } else if (count > 0) {
        beginRemoveRows({}, header + 1, header + count);
        m_items.erase(first, first + count);
        endRemoveRows();
    }
    emit dataChanged(index(header), index(header));
}

void TranscriptListModel::seedExpansionIfNeeded() {
    if (m_didSeedExpansion)
        return;
    m_didSeedExpansion = true;
    m_expanded = {now().toTimeZone(m_zone).date()};
    rebuild();
}

qint64 TranscriptListModel::wordCount(const StoredRecording& recording) const {
    return m_store.transcriptWords(recording);
}

std::vector<TranscriptListModel::Item>
TranscriptListModel::itemsFor(const QList<DayGroup>& groups) const {
    std::vector<Item> items;
    items.push_back({Item::Kind::top});
    for (int group = 0; group < groups.size(); ++group) {
        items.push_back({Item::Kind::day, group});
        if (!m_expanded.contains(DayGrouping::dayOf(groups[group])))
            continue;
        for (int recording = 0; recording < groups[group].recordings.size(); ++recording)
            items.push_back({Item::Kind::recording, group, recording});
    }
    items.push_back({Item::Kind::footer});
    return items;
}

void TranscriptListModel::rebuild() {
    QList<DayGroup> groups =
        DayGrouping::groupedByDay(filtered(), m_zone, [this](const StoredRecording& recording) {
            return wordCount(recording);
        });
    std::vector<Item> items = itemsFor(groups);
    // The same days and recordings in the same places: only their content changed.
    bool sameShape = items.size() == m_items.size();
    for (std::size_t row = 0; sameShape && row < items.size(); ++row) {
        const Item& before = m_items[row];
        const Item& after = items[row];
        sameShape =
            before.kind == after.kind &&
            (after.kind != Item::Kind::day || DayGrouping::dayOf(m_groups[before.group]) ==
                                                  DayGrouping::dayOf(groups[after.group])) &&
            (after.kind != Item::Kind::recording ||
             recordingOf(before).id == groups[after.group].recordings[after.recording].id);
    }
    if (sameShape) {
        m_groups = std::move(groups);
        m_items = std::move(items);
        if (m_items.size() > 2)
            emit dataChanged(index(1), index(static_cast<int>(m_items.size()) - 2));
        return;
    }
    emit itemsAboutToBeReplaced();
    // The block above the list stays: its widget lives as long as the list.
    beginRemoveRows({}, 1, static_cast<int>(m_items.size()) - 1);
    m_items.resize(1);
    m_groups.clear();
    endRemoveRows();
    beginInsertRows({}, 1, static_cast<int>(items.size()) - 1);
    m_groups = std::move(groups);
    m_items = std::move(items);
    endInsertRows();
    emit itemsReplaced();
}
