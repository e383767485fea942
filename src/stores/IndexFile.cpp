#include "stores/IndexFile.h"

#include <QFile>
#include <QSaveFile>

namespace IndexFile {

bool read(const QString& path, QByteArray* text, QString* problem, QString* movedTo) {
    QFile file(path);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("the file cannot be read: %1").arg(file.errorString());
        *movedTo = JsonFile::quarantine(path);
        return false;
    }
    *text = file.readAll();
    return true;
}

bool writeText(const QString& path, const QByteArray& text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    return file.commit();
}

void logLoadFailure(const QLoggingCategory& category, const QString& problem,
                    const QString& movedTo) {
    qCWarning(category).noquote() << QStringLiteral("Index load failed, resetting: %1").arg(problem)
                                  << (movedTo.isEmpty()
                                          ? QStringLiteral("(the file could not be moved aside)")
                                          : QStringLiteral("(kept as %1)").arg(movedTo));
}

void logDroppedEntry(const QLoggingCategory& category, qsizetype entry, const QString& problem) {
    qCWarning(category).noquote()
        << QStringLiteral("Index entry %1 dropped: %2").arg(entry).arg(problem);
}

void logSetAside(const QLoggingCategory& category, qsizetype dropped, const QString& movedTo) {
    qCWarning(category).noquote()
        << QStringLiteral("Index kept without %1 undecodable entries").arg(dropped)
        << (movedTo.isEmpty() ? QStringLiteral("(the file could not be moved aside)")
                              : QStringLiteral("(the original kept as %1)").arg(movedTo));
}

void logPersistFailure(const QLoggingCategory& category, const QString& path) {
    qCWarning(category).noquote()
        << QStringLiteral("Index persist failed: %1").arg(QStringLiteral("cannot write ") + path);
}

} // namespace IndexFile
