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
    if (!m_expanded.remove(day))
        m_expanded.insert(day);
    rebuild();
}

void TranscriptListModel::seedExpansionIfNeeded() {
    if (m_didSeedExpansion)
        return;
    m_didSeedExpansion = true;
    m_expanded = {now().toTimeZone(m_zone).date()};
    rebuild();
}

qint64 TranscriptListModel::wordCount(const StoredRecording& recording) const {
    if (!recording.status.isSucceeded())
        return 0;
    const QString& transcript = recording.status.payload();
    auto cached = m_wordCounts.find(recording.id);
    // The store hands out shared copies of its texts: the same text is usually the same data.
    if (cached == m_wordCounts.end() ||
        !(cached->text.isSharedWith(transcript) || cached->text == transcript))
        cached =
            m_wordCounts.insert(recording.id, {transcript, RecordingsStore::wordCount(transcript)});
    return cached->words;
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
