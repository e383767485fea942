#pragma once

#include "core/JsonFile.h"
#include "stores/JsonValue.h"

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <functional>

// The JSON array file of a per-user store: one object per record, in list order, written
// atomically. A file that cannot be used is moved aside (core/JsonFile's quarantine), never
// deleted.
namespace IndexFile {

// The bytes of the file. False when there is none (nothing else set) or when it cannot be read
// (then `problem` says why and the file is moved aside to `movedTo`).
bool read(const QString& path, QByteArray* text, QString* problem, QString* movedTo);

// Writes the text atomically; false (previous file intact) when it cannot be written.
bool writeText(const QString& path, const QByteArray& text);

// Logs "Index load failed, resetting: <problem>" and where the file went.
void logLoadFailure(const QLoggingCategory& category, const QString& problem,
                    const QString& movedTo);
// Logs "Index persist failed: <why>".
void logPersistFailure(const QLoggingCategory& category, const QString& path);

// The file's bytes for the records (each one's `writeJson()`).
template <typename Record> QByteArray encode(const QList<Record>& records) {
    JsonWriter writer;
    writer.reserve(records.size() * 640);
    writer.beginArray();
    for (const Record& record : records)
        record.writeJson(writer);
    writer.endArray();
    return writer.text();
}

// Writes every record atomically; false when the file cannot be written.
template <typename Record> bool write(const QString& path, const QList<Record>& records) {
    return writeText(path, encode(records));
}

// The maker of the file's bytes for a snapshot of a store's list, to run on another thread. The
// snapshot is a list of its own (the records are copied, their texts stay shared): the store then
// changes its list in place, never copying it whole while the thread reads it.
template <typename Record> std::function<QByteArray()> snapshotEncoder(const QList<Record>& list) {
    return [own = QList<Record>(list.cbegin(), list.cend())] { return encode(own); };
}

// Logs "Index entry <n> dropped: <problem>".
void logDroppedEntry(const QLoggingCategory& category, qsizetype entry, const QString& problem);
// Logs where the file with dropped entries went.
void logSetAside(const QLoggingCategory& category, qsizetype dropped, const QString& movedTo);

// Reads the file; a missing file is an empty list. A file that cannot be read, does not
// parse or is not an array is moved aside whole, logged to `category`, and reads as an empty
// list. Records that do not decode are dropped, each logged: the others are kept, the original
// file is moved aside and the kept records are written in its place (when it could be moved).
// Where a file was moved aside, its new path is in `setAsideTo`. `decode` is
// `std::optional<Record>(const JsonValue&, QString*)`.
template <typename Record, typename Decode>
QList<Record> load(const QLoggingCategory& category, const QString& path, Decode decode,
                   QString* setAsideTo) {
    QList<Record> records;
    QByteArray text;
    QString problem;
    QString movedTo;
    if (!read(path, &text, &problem, &movedTo)) {
        if (!problem.isEmpty())
            logLoadFailure(category, problem, movedTo);
        *setAsideTo = movedTo;
        return records;
    }
    qsizetype entry = 0;
    qsizetype dropped = 0;
    const bool complete = JsonValue::parseArray(
        text,
        [&](const JsonValue& element) {
            QString why;
            if (std::optional<Record> record = decode(element, &why))
                records.append(std::move(*record));
            else {
                logDroppedEntry(category, entry, why);
                ++dropped;
            }
            ++entry;
            return true;
        },
        &problem);
    if (!complete) {
        records.clear();
        *setAsideTo = JsonFile::quarantine(path);
        logLoadFailure(category, problem, *setAsideTo);
    } else if (dropped > 0) {
        // The kept records replace the file only once the original is safe aside.
        const QString original = JsonFile::quarantine(path);
        *setAsideTo = original;
        logSetAside(category, dropped, original);
        if (!original.isEmpty() && !records.isEmpty() && !write(path, records))
            logPersistFailure(category, path);
    }
    return records;
}

} // namespace IndexFile
