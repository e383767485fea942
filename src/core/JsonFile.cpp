/*
 * Loads and saves whole JSON documents and reports the outcome as a status or a bool rather than
 * by throwing. read() hands a file with unusable content to quarantine(), and its document is
 * filled only when the status is ok.
 */
#include "core/JsonFile.h"

#include "core/SaveFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonParseError>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcJsonFile, "com.murvane.mac.JsonFile")

namespace JsonFile {

QString quarantine(const QString& path) {
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".corrupt-") + stamp;
    // The stamp counts whole seconds, so a second file moved aside within the same second gets
    // "-1" after it, and the next "-2".
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    // QFile::rename() refuses to replace an existing file, so an earlier quarantined copy is not
    // overwritten.
    if (!QFile::rename(path, target)) {
        qCWarning(lcJsonFile) << "could not move aside unreadable file" << path;
        return {};
    }
    qCWarning(lcJsonFile) << "moved unreadable file" << path << "to" << target;
    return target;
}

ReadResult read(const QString& path, TopLevel expected) {
    ReadResult result;
    QFile file(path);
    if (!file.exists())
        return result;
    // A file that cannot be opened stays where it is, since nothing is known about its content.
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = ReadStatus::unreadable;
        return result;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    // An empty file gives a null document, which is neither an object nor an array, so it is
    // quarantined too.
    const bool shapeOk = expected == TopLevel::object ? document.isObject() : document.isArray();
    if (error.error != QJsonParseError::NoError || !shapeOk) {
        result.status = ReadStatus::quarantined;
        // This is empty when the move failed; the unusable file is then still at its old path,
        // although the status is quarantined.
        result.quarantinedTo = quarantine(path);
        return result;
    }
    result.status = ReadStatus::ok;
    result.document = document;
    return result;
}

bool write(const QString& path, const QJsonDocument& document) {
    QString why;
    if (!SaveFile::write(path, document.toJson(QJsonDocument::Indented), &why)) {
        qCWarning(lcJsonFile) << "cannot write" << path << why;
        return false;
    }
    return true;
}

} // namespace JsonFile
