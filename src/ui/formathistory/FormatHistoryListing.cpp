/*
 * Turns the stored runs into the rows of a list. A typed query becomes a term, filtered() keeps
 * the runs that pass it and the other filters, and rows() arranges those into a pinned section
 * followed by day sections. Runs travel as pointers into the caller's entries, so that list must
 * outlive the results and stay unmodified.
 */
#include "ui/formathistory/FormatHistoryListing.h"

#include "stores/DayCalendar.h"
#include "ui/formathistory/FormatHistoryFormatters.h"

#include <QSet>

#include <algorithm>

namespace FormatHistoryListing {

namespace {

bool matchesSearch(const FormatHistoryEntry& entry, const QString& term) {
    // The term is lower-cased already; a case-insensitive search finds it in the lower-cased
    // fields without lower-casing every run on every keystroke.
    return term.isEmpty() || entry.resultText.contains(term, Qt::CaseInsensitive) ||
           entry.originalText.contains(term, Qt::CaseInsensitive) ||
           entry.formatTitle.contains(term, Qt::CaseInsensitive);
}

QStringList sortedDistinct(const QSet<QString>& values) {
    QStringList list(values.begin(), values.end());
    std::sort(list.begin(), list.end());
    return list;
}

// Strict comparison makes equal times equivalent, which lets the stable sorts keep their incoming
// order.
bool newerFirst(const FormatHistoryEntry* a, const FormatHistoryEntry* b) {
    return a->createdAt > b->createdAt;
}

} // namespace

QString searchTerm(const QString& query) {
    // A query of white space alone gives an empty term, which every run passes.
    return query.trimmed().toLower();
}

QSet<QUuid> searchMatches(const QList<FormatHistoryEntry>& entries, const QString& term) {
    QSet<QUuid> matches;
    for (const FormatHistoryEntry& entry : entries)
        if (matchesSearch(entry, term))
            matches.insert(entry.id);
    return matches;
}

qsizetype searchedLength(const QList<FormatHistoryEntry>& entries) {
    qsizetype length = 0;
    for (const FormatHistoryEntry& entry : entries)
        length += entry.resultText.size() + entry.originalText.size() + entry.formatTitle.size();
    return length;
}

Runs filtered(const QList<FormatHistoryEntry>& entries, const Filters& filters,
              const QDateTime& now, const QTimeZone& zone, const QSet<QUuid>* matches) {
    const QString term = searchTerm(filters.query);
    const QDateTime local = now.toTimeZone(zone);
    // A bound left invalid is skipped by the checks in the loop below.
    QDateTime from;
    QDateTime until;
    switch (filters.timeFilter) {
    case FormatTimeFilter::any:
        break;
    case FormatTimeFilter::today:
        from = local.date().startOfDay(zone);
        // The next day's start is computed from the date, not by adding 24 hours, because a day
        // with a clock change can last 23 or 25 hours. The end is exclusive.
        until = local.date().addDays(1).startOfDay(zone);
        break;
    case FormatTimeFilter::week:
        // A rolling week, not calendar days: at 15:00 on March 10 it begins at 15:00 on March 3.
        // There is no upper bound.
        from = local.addDays(-7);
        break;
    }
    Runs runs;
    for (const FormatHistoryEntry& entry : entries) {
        if (!filters.formatFilter.isEmpty() && entry.formatTitle != filters.formatFilter)
            continue;
        if (!filters.appFilter.isEmpty() &&
            (!entry.destination || entry.destination->appName != filters.appFilter))
            continue;
        if (from.isValid() && entry.createdAt < from)
            continue;
        if (until.isValid() && entry.createdAt >= until)
            continue;
        // An empty term passes every run, whatever the set holds. Without a set, the texts are
        // searched here.
        if (matches ? !term.isEmpty() && !matches->contains(entry.id) : !matchesSearch(entry, term))
            continue;
        runs.append(&entry);
    }
    return runs;
}

QStringList formatOptions(const QList<FormatHistoryEntry>& entries) {
    QSet<QString> titles;
    for (const FormatHistoryEntry& entry : entries)
        titles.insert(entry.formatTitle);
    return sortedDistinct(titles);
}

QStringList appOptions(const QList<FormatHistoryEntry>& entries) {
    QSet<QString> names;
    for (const FormatHistoryEntry& entry : entries)
        if (entry.destination)
            names.insert(entry.destination->appName);
    return sortedDistinct(names);
}

Runs pinnedEntries(const Runs& runs) {
    Runs pinned;
    std::copy_if(runs.begin(), runs.end(), std::back_inserter(pinned),
                 [](const FormatHistoryEntry* run) { return run->pinned; });
    std::stable_sort(pinned.begin(), pinned.end(), newerFirst);
    return pinned;
}

QList<DayGroup> dayGroups(const Runs& runs, const QTimeZone& zone) {
    if (runs.isEmpty())
        return {};
    // Under newerFirst the minimum is the latest run and the maximum the earliest, so `oldest`
    // points to the latest and `newest` to the earliest. The calendar therefore receives the
    // earliest moment first, then the latest.
    const auto [oldest, newest] = std::minmax_element(runs.begin(), runs.end(), newerFirst);
    const DayCalendar calendar(zone, (*newest)->createdAt, (*oldest)->createdAt);
    struct Keyed {
        QDate day;
        const FormatHistoryEntry* run;
    };
    QList<Keyed> keyed;
    keyed.reserve(runs.size());
    for (const FormatHistoryEntry* run : runs)
        keyed.append({calendar.dayOf(run->createdAt), run});
    // Sorting by day first puts the runs of one day side by side, which the loop below needs
    // because it compares each run only with the last group.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.day != b.day)
            return a.day > b.day;
        return newerFirst(a.run, b.run);
    });
    QList<DayGroup> groups;
    for (const Keyed& item : keyed) {
        if (groups.isEmpty() || groups.last().day != item.day)
            groups.append({item.day, {}});
        groups.last().runs.append(item.run);
    }
    return groups;
}

const FormatHistoryEntry* selectedEntry(const Runs& runs, const std::optional<QUuid>& selection) {
    if (selection) {
        const auto found =
            std::find_if(runs.begin(), runs.end(),
                         [&](const FormatHistoryEntry* run) { return run->id == *selection; });
        if (found != runs.end())
            return *found;
    }
    // Falls back to the first run in the order given, which need not be the top row, since rows()
    // reorders by pin and time.
    return runs.isEmpty() ? nullptr : runs.first();
}

QList<Row> rows(const Runs& runs, const QDateTime& now, const QTimeZone& zone) {
    QList<Row> list;
    const Runs pinned = pinnedEntries(runs);
    if (!pinned.isEmpty()) {
        list.append(Row{QStringLiteral("PINNED"), nullptr});
        for (const FormatHistoryEntry* run : pinned)
            list.append(Row{{}, run});
    }
    // Day groups are built from all runs, so a pinned run appears twice: one pinned and one
    // unpinned run from today give five rows, two labels and three runs.
    for (const DayGroup& group : dayGroups(runs, zone)) {
        list.append(
            Row{FormatHistoryFormatters::dayLabel(group.day, now, zone).toUpper(), nullptr});
        for (const FormatHistoryEntry* run : group.runs)
            list.append(Row{{}, run});
    }
    return list;
}

QString countText(qsizetype count) {
    return QString::asprintf("%lld", static_cast<long long>(count)) + QStringLiteral(" result") +
           (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace FormatHistoryListing
