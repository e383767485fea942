#pragma once

#include "stores/FormatHistoryEntry.h"
#include "ui/formathistory/FormatTimeFilter.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>

#include <optional>

// What the format history list shows of the store's runs: search and filters, options,
// pinned section, day groups and the run of the detail column. Pure functions of the entries,
// the filters, the current moment and the time zone; the returned pointers point into the
// given entries list.
namespace FormatHistoryListing {

using Runs = QList<const FormatHistoryEntry*>;

struct Filters {
    QString query;        // the search text as typed
    QString formatFilter; // a format title, or empty for all
    QString appFilter;    // an application name, or empty for all
    FormatTimeFilter timeFilter = FormatTimeFilter::any;
};

struct DayGroup {
    QDate day;
    Runs runs; // newest first
};

// One line of the list: a section label, or a run under the last label.
struct Row {
    QString label; // upper-cased; empty for a run
    const FormatHistoryEntry* run = nullptr;
};

// The query without white space at either end, lower-cased.
QString searchTerm(const QString& query);
// The runs whose result, original or format title hold the term (as searchTerm() makes it).
QSet<QUuid> searchMatches(const QList<FormatHistoryEntry>& entries, const QString& term);
// The characters a search reads: every result, original and format title.
qsizetype searchedLength(const QList<FormatHistoryEntry>& entries);
// The runs that pass the search and the filters, in store order. With `matches` (the
// searchMatches() of the query's term), a run passes the search when it is one of them.
Runs filtered(const QList<FormatHistoryEntry>& entries, const Filters& filters,
              const QDateTime& now, const QTimeZone& zone, const QSet<QUuid>* matches = nullptr);
// Every distinct format title (application name) of the store, in code-point order.
QStringList formatOptions(const QList<FormatHistoryEntry>& entries);
QStringList appOptions(const QList<FormatHistoryEntry>& entries);
// The pinned runs of `runs`, newest first; equal times keep their order.
Runs pinnedEntries(const Runs& runs);
// All of `runs` by calendar day in the zone, newest day first, each newest first.
QList<DayGroup> dayGroups(const Runs& runs, const QTimeZone& zone);
// The selected run when it passes, else the first that passes, else none.
const FormatHistoryEntry* selectedEntry(const Runs& runs, const std::optional<QUuid>& selection);
// "PINNED" and its runs when any, then each day's label and runs.
QList<Row> rows(const Runs& runs, const QDateTime& now, const QTimeZone& zone);
// "0 results", "1 result", "12 results".
QString countText(qsizetype count);

} // namespace FormatHistoryListing
