#pragma once

#include "core/JsonFile.h"

#include <QJsonArray>
#include <QList>
#include <QString>

// The JSON array file of a per-user store: one object per record, in list order.
namespace IndexFile {

template <typename Record> struct Loaded {
    QList<Record> records;
    // Set when the file existed but could not be used: why, and where it was moved aside
    // (empty when it could not be moved).
    QString problem;
    QString movedTo;
};

// Reads the file; a missing file is an empty list. A file that cannot be read, does not
// parse, is not an array or holds one record that does not decode is moved aside whole and
// reads as an empty list. `decode` is `std::optional<Record>(const QJsonObject&, QString*)`.
template <typename Record, typename Decode>
Loaded<Record> load(const QString& path, Decode decode) {
    Loaded<Record> loaded;
    const JsonFile::ReadResult read = JsonFile::read(path, JsonFile::TopLevel::Array);
    switch (read.status) {
    case JsonFile::ReadStatus::Missing:
        return loaded;
    case JsonFile::ReadStatus::Unreadable:
        loaded.problem = QStringLiteral("the file cannot be read");
        loaded.movedTo = JsonFile::quarantine(path);
        return loaded;
    case JsonFile::ReadStatus::Quarantined:
        loaded.problem = QStringLiteral("the file is not a JSON array");
        loaded.movedTo = read.quarantinedTo;
        return loaded;
    case JsonFile::ReadStatus::Ok:
        break;
    }
    const QJsonArray array = read.document.array();
    loaded.records.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        QString problem = QStringLiteral("record %1 is not an object").arg(i);
        const QJsonValue value = array.at(i);
        std::optional<Record> record;
        if (value.isObject())
            record = decode(value.toObject(), &problem);
        if (!record) {
            loaded.records.clear();
            loaded.problem = QStringLiteral("record %1: %2").arg(i).arg(problem);
            loaded.movedTo = JsonFile::quarantine(path);
            return loaded;
        }
        loaded.records.append(std::move(*record));
    }
    return loaded;
}

// Writes every record (its `toJson()`) atomically; false when the file cannot be written.
template <typename Record> bool write(const QString& path, const QList<Record>& records) {
    QJsonArray array;
    for (const Record& record : records)
        array.append(record.toJson());
    return JsonFile::write(path, QJsonDocument(array));
}

} // namespace IndexFile
