#pragma once

#include "stores/FormatHistoryEntry.h"
#include "stores/IndexWriter.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <functional>
#include <optional>

// The format runs of the signed-in user: the list in memory and "format-history.json" in the
// user's folder "<data>/users/<id>". Unpinned entries older than 30 days are dropped at the
// next load or record. Every operation runs on the GUI thread, returns at once and throws
// nothing; failures are logged. The file is written behind the changes, on a thread of its own
// (IndexWriter). While no user is current nothing is read or written.
class FormatHistoryStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<FormatHistoryEntry> entries READ entries NOTIFY entriesChanged)

public:
    using Clock = std::function<QDateTime()>;

    // A store over a data folder (the application's is AppPaths::dataRoot()); without one
    // nothing is ever read or written. Expiry reads the time from `clock` and counts calendar
    // days in `zone`.
    explicit FormatHistoryStore(const std::optional<QString>& appSupportRoot,
                                Clock clock = &QDateTime::currentDateTimeUtc,
                                const QTimeZone& zone = QTimeZone::systemTimeZone(),
                                QObject* parent = nullptr);

    // The application's one store, over the application's data folder.
    static FormatHistoryStore& shared();

    // Newest first as recorded.
    const QList<FormatHistoryEntry>& entries() const { return m_entries; }
    std::optional<QString> currentUserID() const { return m_currentUserID; }
    // Where the current user's file went when the last load found it unusable and moved it
    // aside; kept until acknowledgeSetAside() (the user has been told) or another user.
    const std::optional<QString>& setAsideFile() const { return m_setAsideFile; }
    void acknowledgeSetAside();

    // Makes that user current and loads their file. Nothing, an empty or an unusable
    // identifier: no user and an empty list. The identifier already current changes nothing.
    void switchUser(const std::optional<QString>& id);
    // Puts the entry first, drops expired entries, writes the file.
    void record(const FormatHistoryEntry& entry);
    // A re-run: the entry's new result and where it went; it is marked regenerated.
    void updateResult(const QUuid& id, const QString& resultText, FormatOutcome outcome);
    void togglePin(const QUuid& id);
    // Removes every entry with that entry's identifier.
    void deleteEntry(const FormatHistoryEntry& entry);
    // Removes every entry, pinned ones too.
    void clearAll();
    // Blocks until the file on disk holds every change made so far. Runs when the application
    // quits.
    void flush();

signals:
    void entriesChanged();
    void currentUserIDChanged();
    void setAsideFileChanged();
    // The file could not be written (the disk is full, say), with the system's reason; said once
    // until a write succeeds again.
    void indexWriteFailed(const QString& why);

private:
    void load();
    void setSetAsideFile(const std::optional<QString>& path);
    void persist();
    void pruneExpired();
    FormatHistoryEntry* find(const QUuid& id);
    void setEntries(QList<FormatHistoryEntry> entries);

    QList<FormatHistoryEntry> m_entries;
    std::optional<QString> m_appSupportRoot;
    QString m_indexURL;
    std::optional<QString> m_currentUserID;
    std::optional<QString> m_setAsideFile;
    Clock m_clock;
    QTimeZone m_zone;
    IndexWriter m_writer;
};
