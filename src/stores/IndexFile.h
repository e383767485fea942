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

// Reads the file; a missing file is an empty list. A file that cannot be read, does not
// parse, is not an array or holds one record that does not decode is moved aside whole,
// logged to `category`, and reads as an empty list. `decode` is
// `std::optional<Record>(const JsonValue&, QString*)`.
template <typename Record, typename Decode>
QList<Record> load(const QLoggingCategory& category, const QString& path, Decode decode) {
    QList<Record> records;
    QByteArray text;
    QString problem;
    QString movedTo;
    if (!read(path, &text, &problem, &movedTo)) {
        if (!problem.isEmpty())
            logLoadFailure(category, problem, movedTo);
        return records;
    }
    const bool complete = JsonValue::parseArray(
        text,
        [&](const JsonValue& element) {
            std::optional<Record> record = decode(element, &problem);
            if (!record) {
                problem = QStringLiteral("record %1: %2").arg(records.size()).arg(problem);
                return false;
            }
            records.append(std::move(*record));
            return true;
        },
        &problem);
    if (!complete) {
        records.clear();
        logLoadFailure(category, problem, JsonFile::quarantine(path));
    }
    return records;
}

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

// The maker of the file's bytes for a snapshot of a store's list, to run on another thread. The
// snapshot is a list of its own (the records are copied, their texts stay shared): the store then
// changes its list in place, never copying it whole while the thread reads it.
template <typename Record> std::function<QByteArray()> snapshotEncoder(const QList<Record>& list) {
    return [own = QList<Record>(list.cbegin(), list.cend())] { return encode(own); };
}

// Writes every record atomically; false when the file cannot be written.
template <typename Record> bool write(const QString& path, const QList<Record>& records) {
    return writeText(path, encode(records));
}

} // namespace IndexFile
