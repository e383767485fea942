#pragma once

#include "core/JsonFile.h"
#include "stores/JsonValue.h"

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QString>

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
// parse, is not an array or holds one record that does not decode is moved aside whole (its
// new path in `setAsideTo`), logged to `category`, and reads as an empty list. `decode` is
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
        *setAsideTo = JsonFile::quarantine(path);
        logLoadFailure(category, problem, *setAsideTo);
    }
    return records;
}

// Writes every record (its `writeJson()`) atomically; false when the file cannot be written.
template <typename Record> bool write(const QString& path, const QList<Record>& records) {
    JsonWriter writer;
    writer.reserve(records.size() * 640);
    writer.beginArray();
    for (const Record& record : records)
        record.writeJson(writer);
    writer.endArray();
    return writeText(path, writer.text());
}

// Writes the records, logging a failure to `category`; the caller's list keeps its changes.
template <typename Record>
void save(const QLoggingCategory& category, const QString& path, const QList<Record>& records) {
    if (!write(path, records))
        logPersistFailure(category, path);
}

} // namespace IndexFile
