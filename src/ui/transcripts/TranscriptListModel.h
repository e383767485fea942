#pragma once

#include "core/CancellationToken.h"
#include "stores/RecordingsChange.h"
#include "ui/transcripts/DayGrouping.h"
#include "ui/transcripts/TranscriptFilter.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <QTimeZone>
#include <QUuid>

#include <functional>
#include <vector>

class RecordingsStore;

// The home's list as one flat column: the block above the list (banner, summary, section
// header, empty card), then for each day of the filtered recordings its header and, while the
// day is expanded, one item per recording, then the bottom margin. Follows the store change by
// change (a recording comes, changes or goes: its row and its day's header, nothing else), and
// is rebuilt when the store reads another list; holds the active filter and the set of expanded
// days for the window's life.
//
// No turn of the event loop costs the list's length: a long list is grouped on a worker thread
// (the list shows what it held before, or nothing, until the groups come back), and a day that
// opens lists a screenful of rows at once and the rest a batch per turn below them.
class TranscriptListModel : public QAbstractListModel {
    Q_OBJECT
public:
    struct Item {
        enum class Kind { top, day, recording, footer };
        Kind kind = Kind::top;
        int group = -1;     // day and recording items
        int recording = -1; // recording items: its place in the group
    };
    using Clock = std::function<QDateTime()>;

    TranscriptListModel(RecordingsStore& store, Clock clock, const QTimeZone& zone,
                        QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const Item& item(int row) const { return m_items[static_cast<std::size_t>(row)]; }
    const QList<DayGroup>& groups() const { return m_groups; }
    const DayGroup& groupOf(const Item& item) const { return m_groups[item.group]; }
    const StoredRecording& recordingOf(const Item& item) const {
        return m_groups[item.group].recordings[item.recording];
    }
    // The row of a recording or of a day's header; -1 when not listed.
    int rowOf(const QUuid& id) const;
    int rowOfDay(QDate day) const;

    TranscriptFilter activeFilter() const { return m_filter; }
    void setActiveFilter(TranscriptFilter filter);

    const QSet<QDate>& expandedDays() const { return m_expanded; }
    bool isExpanded(QDate day) const { return m_expanded.contains(day); }
    // Shows or hides the day's recordings: only the day's own rows are inserted or removed, the
    // first screenful at once, the others in the turns that follow.
    void toggleExpansion(QDate day);
    // Whether the groups are being made on a worker thread.
    bool isGrouping() const { return m_grouping; }
    // Whether the list holds all it shows: grouped, every expanded day's rows listed.
    bool isComplete() const;
    // Once per model: today's day becomes the only expanded one.
    void seedExpansionIfNeeded();

    // The words of a recording's transcript (0 unless it succeeded), as the store counted them.
    qint64 wordCount(const StoredRecording& recording) const;

    QDateTime now() const { return m_clock(); }
    const QTimeZone& zone() const { return m_zone; }

    // Reads the store again: at once when the list is short, else on a worker thread.
    void rebuild();

    // Lists up to this many recordings are grouped on the spot.
    static constexpr qsizetype groupedOnTheSpot = 2000;
    // Rows a day lists when it opens (more than a screen holds), and in each turn after.
    static constexpr int rowsAtOnce = 40;
    static constexpr int rowsPerTurn = 120;

signals:
    void activeFilterChanged();
    // The groups were made anew (a filter, another list), from the worker or on the spot.
    void regrouped();
    // The items are about to be replaced, and were replaced (not only their content changed).
    void itemsAboutToBeReplaced();
    void itemsReplaced();
    // A change of the store is about to insert or remove rows, and did.
    void itemsAboutToShift();
    void itemsShifted();

private:
    // The groups of the recordings the filter keeps; safe on any thread with a counter that is.
    static QList<DayGroup> groupsOf(const RecordingList& recordings, TranscriptFilter filter,
                                    const QTimeZone& zone, const DayGrouping::WordCounter& words);
    // The items for new groups, each expanded day with its first rows; notes what each lists.
    std::vector<Item> itemsFor(const QList<DayGroup>& groups);
    void install(QList<DayGroup> groups);
    // Lists the next batch of the expanded days' rows not listed yet.
    void listMore();
    void listMoreLater();
    // Lists `more` rows of a group below the `listed` it shows under its header row.
    void listRows(int group, int header, int listed, int more);
    void follow(const RecordingsChange& change);
    // Each puts one recording into its day or takes it out, with the rows that show it.
    void insertRecording(const StoredRecording& recording, qsizetype storePosition);
    void removeRecording(const StoredRecording& recording);
    void replaceRecording(const StoredRecording& before, const StoredRecording& after);
    // The group of a day, or where it would go (with `found` false).
    int groupOfDay(QDate day, bool* found) const;
    int rowOfGroup(int group) const;
    qint64 countedWords(const StoredRecording& recording) const;

    RecordingsStore& m_store;
    Clock m_clock;
    QTimeZone m_zone;
    TranscriptFilter m_filter = TranscriptFilter::all;
    QSet<QDate> m_expanded;
    // The rows an expanded day lists, its first recordings; fewer than it holds while the rest
    // wait for later turns.
    QHash<QDate, int> m_listed;
    bool m_listingLater = false;
    bool m_didSeedExpansion = false;
    bool m_grouping = false;
    // Tells the grouping under way that its result is no longer wanted.
    CancellationToken m_groupingCancel;
    QList<DayGroup> m_groups;
    std::vector<Item> m_items;
};
