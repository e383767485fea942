#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <utility>
#include <vector>

// The stores at their worst for measuring how long the GUI thread stalls: recordings with a day
// of 2,000 and a transcript of a megabyte, and format runs whose results are the texts that once
// held the GUI thread (tables that the parser pads to hundreds of thousands of cells, runs of
// backticks and emphasis, 10 MB texts, the largest texts still formatted) among 5,000 ordinary
// runs. Written into a data folder as the application keeps it, so that real stores (the
// benchmarks') or the application itself load them.
namespace StallData {

// A run whose result (or original) once stalled the GUI thread.
struct Hostile {
    QString name;
    QString result;
    QString original;
};

// In a fixed order, which the ids `writeFormatRuns` returns follow.
QList<Hostile> hostileRuns();
constexpr int hostileRunCount = 15;

// How many recordings the busy day holds, from 10 PM back, 20 s apart.
constexpr int busyDayRecordings = 2000;

// The day before yesterday (local time): the busy day.
QDate busyDay(const QDateTime& now);

// `count` succeeded recordings over two years before `now` with the busy day among them, the
// newest (a minute old) with a transcript of a megabyte, as the index of `user` in `dataRoot`.
void writeRecordings(const QString& dataRoot, const QString& user, int count, const QDateTime& now);

// 5,000 ordinary runs over 29 days (every original ends in "signed zoe") and, pinned and newest,
// the hostile ones, as the format history of `user`; the names and ids of the hostile runs.
std::vector<std::pair<QString, QUuid>> writeFormatRuns(const QString& dataRoot, const QString& user,
                                                       const QDateTime& now);

} // namespace StallData
