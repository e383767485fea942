#pragma once

#include "core/JsonFile.h"
#include "stores/JsonValue.h"

#include <QByteArray>
#include <QList>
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

template <typename Record> struct Loaded {
    QList<Record> records;
    // Set when the file existed but could not be used: why, and where it was moved aside
    // (empty when it could not be moved).
    QString problem;
    QString movedTo;
};

// Reads the file; a missing file is an empty list. A file that cannot be read, does not
// parse, is not an array or holds one record that does not decode is moved aside whole and
// reads as an empty list. `decode` is `std::optional<Record>(const JsonValue&, QString*)`.
template <typename Record, typename Decode>
Loaded<Record> load(const QString& path, Decode decode) {
    Loaded<Record> loaded;
    QByteArray text;
    if (!read(path, &text, &loaded.problem, &loaded.movedTo))
        return loaded;
    QString problem;
    const bool complete = JsonValue::parseArray(
        text,
        [&](const JsonValue& element) {
            std::optional<Record> record = decode(element, &problem);
            if (!record) {
                problem = QStringLiteral("record %1: %2").arg(loaded.records.size()).arg(problem);
                return false;
            }
            loaded.records.append(std::move(*record));
            return true;
        },
        &problem);
    if (!complete) {
        loaded.records.clear();
        loaded.problem = problem;
        loaded.movedTo = JsonFile::quarantine(path);
    }
    return loaded;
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

} // namespace IndexFile
