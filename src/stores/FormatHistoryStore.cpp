/*
 * Keeps the current user's format runs in memory, newest first as they are recorded, and mirrors
 * them to that user's index file. switchUser() selects the file and loads it; the changing methods
 * then edit the list, announce the change and call persist(), which notifies the writer. The
 * writer calls back for a job holding the path and a snapshot of the entries. Unpinned runs expire
 * after 30 days, checked on loading and on recording.
 */
#include "stores/FormatHistoryStore.h"

#include "core/AppPaths.h"
#include "stores/IndexFile.h"
#include "stores/StoreFolders.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFormatHistoryStore, "com.murvane.mac.FormatHistoryStore")

namespace {

constexpr int kExpiryDays = 30;

} // namespace

FormatHistoryStore::FormatHistoryStore(const std::optional<QString>& appSupportRoot, Clock clock,
                                       const QTimeZone& zone, QObject* parent)
    : QObject(parent)
    , m_appSupportRoot(appSupportRoot)
    , m_clock(std::move(clock))
    , m_zone(zone)
    , m_writer(lcFormatHistoryStore(), [this] {
        // Path and entries are taken as they stand when the job is made, not when the change was
        // reported.
        return IndexWriter::Job{m_indexURL, IndexFile::snapshotEncoder(m_entries)};
    }) {
    // Flushes pending changes when the application quits; a store created before the application
    // object does not get this connection.
    if (const QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &FormatHistoryStore::flush);
    connect(&m_writer, &IndexWriter::writeFailed, this, &FormatHistoryStore::indexWriteFailed);
    if (!m_appSupportRoot)
        qCCritical(lcFormatHistoryStore)
            << "The data folder cannot be created; format runs are kept in memory only";
}

FormatHistoryStore& FormatHistoryStore::shared() {
    // Created on first use and never deleted, so it is not torn down during static destruction at
    // exit.
    static FormatHistoryStore* store = new FormatHistoryStore(AppPaths::dataRoot());
    return *store;
}

void FormatHistoryStore::switchUser(const std::optional<QString>& id) {
    if (id == m_currentUserID)
        return;
    // Must come before the path and entries change, so that pending changes are written to the
    // previous user's file.
    flush();
    // Without a usable user or data folder the store ends up with no current user, and persist()
    // then does nothing.
    if (!StoreFolders::isUsableUserID(id) || !m_appSupportRoot) {
        if (m_currentUserID) {
            m_currentUserID.reset();
            emit currentUserIDChanged();
        }
        // Empties only the memory; nothing is persisted here, so the previous user's file keeps
        // its runs.
        setEntries({});
        setSetAsideFile(std::nullopt);
        return;
    }
    m_indexURL =
        StoreFolders::userFolder(*m_appSupportRoot, *id) + QStringLiteral("/format-history.json");
    m_currentUserID = id;
    emit currentUserIDChanged();
    load();
}

void FormatHistoryStore::load() {
    QString setAsideTo;
    QList<FormatHistoryEntry> loaded = IndexFile::load<QList<FormatHistoryEntry>>(
        lcFormatHistoryStore(), m_indexURL, &FormatHistoryEntry::fromJson, &setAsideTo);
    setEntries(std::move(loaded));
    // An empty path means no file was set aside, and passing none also clears the notice left by
    // an earlier load.
    setSetAsideFile(setAsideTo.isEmpty() ? std::nullopt : std::optional(setAsideTo));
    pruneExpired();
}

void FormatHistoryStore::acknowledgeSetAside() {
    setSetAsideFile(std::nullopt);
}

void FormatHistoryStore::setSetAsideFile(const std::optional<QString>& path) {
    if (m_setAsideFile == path)
        return;
    m_setAsideFile = path;
    emit setAsideFileChanged();
}

void FormatHistoryStore::persist() {
    if (!m_currentUserID)
        return;
    m_writer.changed();
}

void FormatHistoryStore::flush() {
    m_writer.flush();
}

// Announces removals but does not persist them; record() does so afterwards, while a prune during
// load() schedules no write itself.
void FormatHistoryStore::pruneExpired() {
    // The same wall-clock time 30 calendar days earlier.
    const QDateTime cutoff = m_clock().toTimeZone(m_zone).addDays(-kExpiryDays);
    if (!cutoff.isValid())
        return;
    // Pinned runs never expire. At 12:00 on 31 March the cutoff is 12:00 on 1 March: an unpinned
    // run from 11:59 that day goes, one from exactly 12:00 stays.
    const qsizetype removed = m_entries.removeIf([&cutoff](const FormatHistoryEntry& entry) {
        return !entry.pinned && entry.createdAt < cutoff;
    });
    if (removed > 0)
        emit entriesChanged();
}

void FormatHistoryStore::record(const FormatHistoryEntry& entry) {
    // Added without looking for an existing entry with the same id.
    m_entries.prepend(entry);
    emit entriesChanged();
    pruneExpired();
    persist();
}

// The pointer leads into m_entries and holds only until the list is next changed. The non-const
// begin() detaches a shared list, so edits through the pointer do not reach copies taken earlier.
FormatHistoryEntry* FormatHistoryStore::find(const QUuid& id) {
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&id](const FormatHistoryEntry& e) { return e.id == id; });
    return found == m_entries.end() ? nullptr : &*found;
}

void FormatHistoryStore::updateResult(const QUuid& id, const QString& resultText,
                                      FormatOutcome outcome) {
    FormatHistoryEntry* entry = find(id);
    if (!entry)
        return;
    // Kept for comparison, so a re-run that leaves the entry exactly as it was emits no signal;
    // persist() is called either way.
    const FormatHistoryEntry before = *entry;
    entry->resultText = resultText;
    entry->outcome = outcome;
    entry->wasRegenerated = true;
    if (*entry != before)
        emit entriesChanged();
    persist();
}

void FormatHistoryStore::togglePin(const QUuid& id) {
    FormatHistoryEntry* entry = find(id);
    if (!entry)
        return;
    entry->pinned = !entry->pinned;
    emit entriesChanged();
    persist();
}

void FormatHistoryStore::deleteEntry(const FormatHistoryEntry& entry) {
    // Matches by id alone, so an outdated copy of the entry still deletes the stored one.
    const qsizetype removed =
        m_entries.removeIf([&entry](const FormatHistoryEntry& e) { return e.id == entry.id; });
    if (removed > 0)
        emit entriesChanged();
    persist();
}

// Removes pinned runs too and, unlike the clearing in switchUser(), persists the empty list for
// the current user.
void FormatHistoryStore::clearAll() {
    setEntries({});
    persist();
}

void FormatHistoryStore::setEntries(QList<FormatHistoryEntry> entries) {
    // Compares the contents, so replacing the list with an equal one does not notify listeners.
    if (entries == m_entries)
        return;
    m_entries = std::move(entries);
    emit entriesChanged();
}
