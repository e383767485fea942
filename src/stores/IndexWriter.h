#pragma once

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Writes a store's index file on a thread of its own, so that a change never waits on the disk.
// The store says that its list changed; the writer takes a snapshot of it on the store's thread
// once the event loop is back (after the code that made the change, and what it goes on to do
// at once) and its own thread is free: the changes of one turn of the event loop, or of the
// time a write runs, cost one write. A crash loses at most the changes made since the last
// write began. Each write is atomic; a failed one leaves the previous file intact, is logged to
// the store's category and said once (writeFailed).
class IndexWriter : public QObject {
    Q_OBJECT
public:
    // One write: the file, and the maker of its bytes (in pieces written in order), which runs
    // on the writer's thread and holds what it encodes by value (IndexFile::snapshotEncoder).
    // The files named in `removeFirst` (audio of deleted records) are removed before the index
    // that no longer lists them is written; with no `path` only they are removed.
    struct Job {
        QString path;
        std::function<QList<QByteArray>()> encode;
        QStringList removeFirst = {};
    };
    // Called on the store's thread when a write can begin.
    using Snapshot = std::function<Job()>;

    IndexWriter(const QLoggingCategory& category, Snapshot snapshot);
    // Makes every write asked for so far.
    ~IndexWriter() override;

    // The list changed: it is written once the event loop is back, or as soon as the write that
    // runs has ended.
    void changed();
    // Blocks until the file holds every change reported so far (or its write has failed).
    void flush();

signals:
    // A write failed after the last one succeeded (or after the first start), with the system's
    // reason ("No space left on device"): said once, however many writes then fail too, until
    // one succeeds again. Emitted on the store's thread.
    void writeFailed(const QString& why);

private:
    // On the store's thread, queued by a change and after each write.
    void startIfChanged();
    void startLocked();
    void run();
    // On the store's thread, after each write.
    void written(bool succeeded, const QString& why);

    const QLoggingCategory& m_category;
    Snapshot m_snapshot;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<Job> m_job;
    bool m_writing = false;
    bool m_changedSinceSnapshot = false;
    bool m_startPosted = false;
    bool m_quit = false;
    bool m_failing = false; // the store's thread's own
    std::thread m_thread;
};
