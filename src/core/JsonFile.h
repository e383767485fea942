#pragma once

#include <QJsonDocument>
#include <QString>

#include <optional>

// Reading and writing the application's JSON files.
//
// Files are written atomically (a temporary file renamed over the old one), pretty-printed,
// with object keys sorted. A file that exists but does not parse, or whose top level is not
// what the caller expects, is moved aside to "<name>.corrupt-<UTC yyyyMMdd-HHmmss>" so nothing
// is lost and the caller can start empty.
namespace JsonFile {

enum class ReadStatus { ok, missing, quarantined, unreadable };

struct ReadResult {
    ReadStatus status = ReadStatus::missing;
    QJsonDocument document;
    QString quarantinedTo; // set when the file was moved aside
};

enum class TopLevel { object, array };

ReadResult read(const QString& path, TopLevel expected);

// Moves a file that could not be used aside and returns its new path (empty on failure).
QString quarantine(const QString& path);

// Returns false (and leaves any previous file intact) when the file cannot be written.
bool write(const QString& path, const QJsonDocument& document);

} // namespace JsonFile
