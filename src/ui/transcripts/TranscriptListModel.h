#pragma once

#include "stores/RecordingsChange.h"
#include "ui/transcripts/DayGrouping.h"
#include "ui/transcripts/TranscriptFilter.h"

#include <QAbstractListModel>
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

    // The store's recordings that the active filter keeps, in the store's order.
    RecordingList filtered() const;
    TranscriptFilter activeFilter() const { return m_filter; }
    void setActiveFilter(TranscriptFilter filter);

    const QSet<QDate>& expandedDays() const { return m_expanded; }
    bool isExpanded(QDate day) const { return m_expanded.contains(day); }
    // Shows or hides the day's recordings: only the day's own rows are inserted or removed.
    void toggleExpansion(QDate day);
    // Once per model: today's day becomes the only expanded one.
    void seedExpansionIfNeeded();

    // The words of a recording's transcript (0 unless it succeeded), as the store counted them.
    qint64 wordCount(const StoredRecording& recording) const;

    QDateTime now() const { return m_clock(); }
    const QTimeZone& zone() const { return m_zone; }

    // Reads the store again.
    void rebuild();

signals:
    void activeFilterChanged();
    // The items are about to be replaced, and were replaced (not only their content changed).
    void itemsAboutToBeReplaced();
    void itemsReplaced();
    // A change of the store is about to insert or remove rows, and did.
    void itemsAboutToShift();
    void itemsShifted();

private:
    std::vector<Item> itemsFor(const QList<DayGroup>& groups) const;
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
    bool m_didSeedExpansion = false;
    QList<DayGroup> m_groups;
    std::vector<Item> m_items;
};
