/*
 * Keeps two structures in step: m_groups, the filtered recordings by day, and m_items, a flat list
 * of rows that point into them by index. rebuild() groups the store's whole list and hands the
 * result to install(), while follow() patches one recording at a time into or out of the existing
 * groups. m_listed notes how many rows an expanded day has in m_items, and listMore() adds the
 * remainder on timer turns. A method that moves a group or a recording must renumber the items
 * behind it, or recordingOf() reads the wrong entry.
 */
#include "ui/transcripts/TranscriptListModel.h"

#include "core/OffThread.h"
#include "stores/RecordingsStore.h"

#include <QTimer>

#include <algorithm>

TranscriptListModel::TranscriptListModel(RecordingsStore& store, Clock clock, const QTimeZone& zone,
                                         QObject* parent)
    : QAbstractListModel(parent)
    , m_store(store)
    , m_clock(std::move(clock))
    , m_zone(zone) {
    // The top and footer items exist before the first grouping returns, because install() compares
    // against m_items and removes rows from 1 to the end, a range that needs at least the footer.
    m_items = itemsFor({});
    connect(&store, &RecordingsStore::recordingsEdited, this, &TranscriptListModel::follow);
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

QList<DayGroup> TranscriptListModel::groupsOf(const RecordingList& recordings,
                                              TranscriptFilter filter, const QTimeZone& zone,
                                              const DayGrouping::WordCounter& words) {
    if (filter == TranscriptFilter::all || filter == TranscriptFilter::refined)
        return DayGrouping::groupedByDay(recordings, zone, words);
    RecordingList kept;
    for (const StoredRecording& recording : recordings)
        if (TranscriptFilters::keeps(filter, recording))
            kept.append(recording);
    return DayGrouping::groupedByDay(kept, zone, words);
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
    // The count is taken out before the rows change: a collapse needs it to know how many to
    // erase, and an opening day gets a new one below.
    const int listed = m_listed.take(day);
    // Only the day's own rows come or go: the rest of the list keeps its items and layouts.
    const int header = rowOfDay(day);
    // A day without a group under this filter has no header, yet its new state stays in m_expanded
    // and applies when the day appears.
    if (header < 0)
        return;
    const int group = item(header).group;
    const auto first = m_items.begin() + header + 1;
    if (expanding) {
        const int count = std::min(static_cast<int>(m_groups[group].recordings.size()), rowsAtOnce);
        if (count > 0)
            listRows(group, header, 0, count);
        m_listed.insert(day, count);
        listMoreLater();
    } else if (listed > 0) {
        beginRemoveRows({}, header + 1, header + listed);
        m_items.erase(first, first + listed);
        endRemoveRows();
    }
    emit dataChanged(index(header), index(header));
}

void TranscriptListModel::seedExpansionIfNeeded() {
    if (m_didSeedExpansion)
        return;
    m_didSeedExpansion = true;
    // Day by day, as a click would: the list is not read again.
    const QDate today = now().toTimeZone(m_zone).date();
    // Walks a copy, because toggleExpansion() removes from m_expanded while the loop runs.
    for (const QDate day : QSet<QDate>(m_expanded))
        if (day != today)
            toggleExpansion(day);
    // Today is expanded even with no recordings yet, so the first one to arrive gets its row at
    // once.
    if (!m_expanded.contains(today))
        toggleExpansion(today);
}

qint64 TranscriptListModel::wordCount(const StoredRecording& recording) const {
    return m_store.transcriptWords(recording);
}

bool TranscriptListModel::isComplete() const {
    if (m_grouping)
        return false;
    for (const DayGroup& group : m_groups) {
        const QDate day = DayGrouping::dayOf(group);
        if (m_expanded.contains(day) && m_listed.value(day) < group.recordings.size())
            return false;
    }
    return true;
}

std::vector<TranscriptListModel::Item>
TranscriptListModel::itemsFor(const QList<DayGroup>& groups) {
    // m_listed is refilled for the groups passed in, not for m_groups, so the returned items have
    // to be installed; otherwise the counts and m_items disagree.
    m_listed.clear();
    std::vector<Item> items;
    items.push_back({Item::Kind::top});
    for (int group = 0; group < groups.size(); ++group) {
        items.push_back({Item::Kind::day, group});
        const QDate day = DayGrouping::dayOf(groups[group]);
        if (!m_expanded.contains(day))
            continue;
        const int count = std::min(static_cast<int>(groups[group].recordings.size()), rowsAtOnce);
        for (int recording = 0; recording < count; ++recording)
            items.push_back({Item::Kind::recording, group, recording});
        m_listed.insert(day, count);
    }
    items.push_back({Item::Kind::footer});
    return items;
}

void TranscriptListModel::rebuild() {
    // A worker run still under way carries a copy of this token, and its result is dropped when it
    // comes back.
    m_groupingCancel.cancel();
    const RecordingList& recordings = m_store.recordings();
    if (recordings.size() <= groupedOnTheSpot) {
        // A run cancelled above returns early without clearing this flag, so it is cleared here.
        m_grouping = false;
        install(groupsOf(recordings, m_filter, m_zone, [this](const StoredRecording& recording) {
            return wordCount(recording);
        }));
        return;
    }
    m_grouping = true;
    m_groupingCancel = CancellationToken();
    const CancellationToken cancel = m_groupingCancel;
    // The worker gets its own copies of the list, filter and zone and a detached word counter, and
    // touches neither this model nor the store, which may change on this thread meanwhile.
    OffThread::whenDone(OffThread::runOnPool([recordings, filter = m_filter, zone = m_zone,
                                              words = m_store.detachedWordCounter(), cancel] {
                            return cancel.isCancelled() ? QList<DayGroup>{}
                                                        : groupsOf(recordings, filter, zone, words);
                        }),
                        this, [this, cancel](QList<DayGroup> groups) {
                            // A later rebuild() has taken over, so these groups come from an older
                            // reading and m_grouping is no longer this run's to clear.
                            if (cancel.isCancelled())
                                return;
                            m_grouping = false;
                            install(std::move(groups));
                        });
}

void TranscriptListModel::install(QList<DayGroup> groups) {
    // Built while m_items and m_groups still hold the old rows, so the loop below can compare the
    // two row by row.
    std::vector<Item> items = itemsFor(groups);
    // The same days and recordings in the same places: only their content changed.
    bool sameShape = items.size() == m_items.size();
    for (std::size_t row = 0; sameShape && row < items.size(); ++row) {
        const Item& before = m_items[row];
        const Item& after = items[row];
        // Days and ids are compared, not indices, which mean nothing across two sets of groups. A
        // collapsed day that grows from 3 to 5 recordings still has the same shape, as it has one
        // header row either way.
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
        listMoreLater();
        emit regrouped();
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
    listMoreLater();
    emit regrouped();
}

void TranscriptListModel::listMoreLater() {
    if (m_listingLater || isComplete())
        return;
    m_listingLater = true;
    QTimer::singleShot(0, this, &TranscriptListModel::listMore);
}

void TranscriptListModel::listMore() {
    m_listingLater = false;
    if (m_grouping)
        return;
    // The budget is shared by the days in order. With two expanded days of 100 and 200 recordings,
    // 40 listed in each, the first turn adds 60 to each and the second turn the last 100.
    int budget = rowsPerTurn;
    for (int group = 0; group < m_groups.size() && budget > 0; ++group) {
        const QDate day = DayGrouping::dayOf(m_groups[group]);
        if (!m_expanded.contains(day))
            continue;
        const int listed = m_listed.value(day);
        const int more =
            std::min(budget, static_cast<int>(m_groups[group].recordings.size()) - listed);
        if (more <= 0)
            continue;
        // Below the rows shown: what the user looks at stays where it is.
        emit itemsAboutToShift();
        listRows(group, rowOfGroup(group), listed, more);
        emit itemsShifted();
        budget -= more;
    }
    listMoreLater();
}

void TranscriptListModel::listRows(int group, int header, int listed, int more) {
    // A header at row 5, 40 listed and 60 more give rows 46 to 105, holding recordings 40 to 99.
    // `listed` must match the day's present count, or the rows land in the wrong place.
    const int first = header + 1 + listed;
    beginInsertRows({}, first, first + more - 1);
    std::vector<Item> rows;
    rows.reserve(static_cast<std::size_t>(more));
    for (int recording = listed; recording < listed + more; ++recording)
        rows.push_back({Item::Kind::recording, group, recording});
    m_items.insert(m_items.begin() + first, rows.begin(), rows.end());
    m_listed.insert(DayGrouping::dayOf(m_groups[group]), listed + more);
    endInsertRows();
}

void TranscriptListModel::follow(const RecordingsChange& change) {
    // The groups under way were made from the list before this change.
    if (m_grouping || change.kind == RecordingsChange::Kind::reset) {
        rebuild();
        return;
    }
    const RecordingList& list = m_store.recordings();
    switch (change.kind) {
    case RecordingsChange::Kind::inserted:
        if (TranscriptFilters::keeps(m_filter, list.at(0)))
            insertRecording(list.at(0), 0);
        return;
    // An edit can move a recording across the filter, so it is checked as it was and as it is.
    // Kept both times, it is replaced in place; kept once, it leaves or enters the list; if
    // neither version passes, nothing happens.
    case RecordingsChange::Kind::edited: {
        const StoredRecording& after = list.at(change.position);
        const bool was = TranscriptFilters::keeps(m_filter, change.before);
        const bool is = TranscriptFilters::keeps(m_filter, after);
        if (was && is)
            replaceRecording(change.before, after);
        else if (was)
            removeRecording(change.before);
        else if (is)
            insertRecording(after, change.position);
        return;
    }
    case RecordingsChange::Kind::removed:
        for (const StoredRecording& recording : change.removed)
            if (TranscriptFilters::keeps(m_filter, recording))
                removeRecording(recording);
        return;
    case RecordingsChange::Kind::reset:
        return;
    }
}

// A recording that has not succeeded adds nothing to its day's total. Insert, remove and replace
// measure through here, so they adjust the total by the same rule.
qint64 TranscriptListModel::countedWords(const StoredRecording& recording) const {
    return recording.status.isSucceeded() ? wordCount(recording) : 0;
}

// The search relies on the groups descending by day. For days 12, 10 and 8, day 10 gives 1 and
// found; day 11 gives 1 and not found; day 5 gives 3, one past the end.
int TranscriptListModel::groupOfDay(QDate day, bool* found) const {
    // Newest day first.
    const auto at = std::lower_bound(
        m_groups.cbegin(), m_groups.cend(), day,
        [](const DayGroup& group, QDate wanted) { return DayGrouping::dayOf(group) > wanted; });
    *found = at != m_groups.cend() && DayGrouping::dayOf(*at) == day;
    return static_cast<int>(at - m_groups.cbegin());
}

// For an index one past the last group the scan stops at the footer, which is the row where a new
// oldest day's header belongs.
int TranscriptListModel::rowOfGroup(int group) const {
    for (std::size_t row = 0; row < m_items.size(); ++row)
        if ((m_items[row].kind == Item::Kind::day && m_items[row].group == group) ||
            m_items[row].kind == Item::Kind::footer)
            return static_cast<int>(row);
    return static_cast<int>(m_items.size()) - 1;
}

void TranscriptListModel::insertRecording(const StoredRecording& recording,
                                          qsizetype storePosition) {
    const QDate day = recording.createdAt.toTimeZone(m_zone).date();
    bool found = false;
    const int group = groupOfDay(day, &found);
    emit itemsAboutToShift();
    if (!found) {
        const int header = rowOfGroup(group);
        beginInsertRows({}, header, header);
        // Items of this and later groups move up one index before the new header goes in, so the
        // header itself is not counted up. The top and footer keep their -1.
        for (Item& item : m_items)
            if (item.group >= group)
                ++item.group;
        m_groups.insert(group, DayGroup{day.startOfDay(m_zone), {}, 0});
        m_items.insert(m_items.begin() + header, Item{Item::Kind::day, group});
        endInsertRows();
    }
    // Newest first; of equal times, the store's order.
    QList<StoredRecording>& recordings = m_groups[group].recordings;
    qsizetype place = 0;
    while (place < recordings.size() && recordings[place].createdAt > recording.createdAt)
        ++place;
    // Say two recordings of the same time sit at store positions 0 and 2: one arriving at position
    // 1 passes the first and stops at the second, so it lands between them.
    while (place < recordings.size() && recordings[place].createdAt == recording.createdAt &&
           m_store.recordings().indexWhere([&](const StoredRecording& r) {
               return r.id == recordings[place].id;
           }) < storePosition)
        ++place;
    // A day with rows still to list lists it when its turn comes.
    const bool listed = m_expanded.contains(day) &&
                        (place < m_listed.value(day) || m_listed.value(day) == recordings.size());
    // `listed` was worked out above against the size before this line. In a day of 100 with 40
    // rows, place 10 gets a row now and place 60 waits; in a day with 40 of 40 listed, place 40
    // gets one too.
    recordings.insert(place, recording);
    m_groups[group].totalWords += countedWords(recording);
    const int header = rowOfGroup(group);
    if (listed) {
        const int row = header + 1 + static_cast<int>(place);
        const int end = header + 1 + m_listed.value(day);
        beginInsertRows({}, row, row);
        // With the header at row 3, 5 rows listed and place 2, rows 6 to 8 change from recordings
        // 2, 3 and 4 to 3, 4 and 5, then the new item takes row 6.
        for (int later = row; later < end; ++later)
            ++m_items[static_cast<std::size_t>(later)].recording;
        m_items.insert(m_items.begin() + row,
                       Item{Item::Kind::recording, group, static_cast<int>(place)});
        ++m_listed[day];
        endInsertRows();
    }
    emit dataChanged(index(header), index(header));
    emit itemsShifted();
}

void TranscriptListModel::removeRecording(const StoredRecording& recording) {
    const QDate day = recording.createdAt.toTimeZone(m_zone).date();
    bool found = false;
    const int group = groupOfDay(day, &found);
    if (!found)
        return;
    QList<StoredRecording>& recordings = m_groups[group].recordings;
    const qsizetype place =
        std::find_if(recordings.cbegin(), recordings.cend(),
                     [&](const StoredRecording& r) { return r.id == recording.id; }) -
        recordings.cbegin();
    // Both early returns come before itemsAboutToShift, so the two shift signals stay paired.
    if (place == recordings.size())
        return;
    emit itemsAboutToShift();
    m_groups[group].totalWords -= countedWords(recordings[place]);
    const int header = rowOfGroup(group);
    if (m_expanded.contains(day) && place < m_listed.value(day)) {
        const int row = header + 1 + static_cast<int>(place);
        // `end` is one lower than in insertRecording(), because the loop runs after the erase:
        // header 3, 5 listed and place 2 leave rows 6 and 7, whose recordings 3 and 4 become 2 and
        // 3.
        const int end = header + m_listed.value(day);
        beginRemoveRows({}, row, row);
        m_items.erase(m_items.begin() + row);
        for (int later = row; later < end; ++later)
            --m_items[static_cast<std::size_t>(later)].recording;
        recordings.removeAt(place);
        --m_listed[day];
        endRemoveRows();
    } else {
        recordings.removeAt(place);
    }
    if (recordings.isEmpty()) {
        // The last recording takes its day along: the header goes and items of later groups move
        // down one index. m_expanded keeps the day, so it comes back open if a recording returns.
        m_listed.remove(day);
        beginRemoveRows({}, header, header);
        m_items.erase(m_items.begin() + header);
        m_groups.removeAt(group);
        for (Item& item : m_items)
            if (item.group > group)
                --item.group;
        endRemoveRows();
    } else {
        emit dataChanged(index(header), index(header));
    }
    emit itemsShifted();
}

// The recording keeps its place in the day, which fits the order as long as an edit leaves
// createdAt unchanged.
void TranscriptListModel::replaceRecording(const StoredRecording& before,
                                           const StoredRecording& after) {
    const QDate day = after.createdAt.toTimeZone(m_zone).date();
    bool found = false;
    const int group = groupOfDay(day, &found);
    if (!found)
        return;
    QList<StoredRecording>& recordings = m_groups[group].recordings;
    const auto at = std::find_if(recordings.begin(), recordings.end(),
                                 [&](const StoredRecording& r) { return r.id == after.id; });
    if (at == recordings.end())
        return;
    // A recording that goes from awaiting to succeeded with 120 words adds 120 - 0 to the total.
    const qint64 wordsBefore = countedWords(before);
    m_groups[group].totalWords += countedWords(after) - wordsBefore;
    *at = after;
    const int header = rowOfGroup(group);
    emit dataChanged(index(header), index(header));
    const auto place = static_cast<int>(at - recordings.begin());
    if (m_expanded.contains(day) && place < m_listed.value(day)) {
        const int row = header + 1 + place;
        emit dataChanged(index(row), index(row));
    }
}
