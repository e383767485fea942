/*
 * Moves index writes from the store's thread to one worker thread, one Job at a time. changed()
 * sets a flag, startLocked() turns it into a Job by taking a snapshot, and run() writes that Job
 * and queues the next check. The mutex guards the flags and the Job.
 */
#include "stores/IndexWriter.h"

#include "stores/IndexFile.h"

#include <QFile>

IndexWriter::IndexWriter(const QLoggingCategory& category, Snapshot snapshot)
    : m_category(category)
    , m_snapshot(std::move(snapshot)) {}

// The flush may still call m_snapshot, so what that reads must outlive the writer.
IndexWriter::~IndexWriter() {
    flush();
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void IndexWriter::changed() {
    const std::lock_guard lock(m_mutex);
    m_changedSinceSnapshot = true;
    // During a write nothing is posted, because run() queues startIfChanged() after each one.
    if (!m_job && !m_writing && !m_startPosted) {
        m_startPosted = true;
        QMetaObject::invokeMethod(this, &IndexWriter::startIfChanged, Qt::QueuedConnection);
    }
}

void IndexWriter::flush() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_idle.wait(lock, [this] { return !m_job && !m_writing; });
        if (!m_changedSinceSnapshot)
            return;
        startLocked();
    }
}

void IndexWriter::startIfChanged() {
    const std::lock_guard lock(m_mutex);
    m_startPosted = false;
    if (m_changedSinceSnapshot && !m_job && !m_writing)
        startLocked();
}

// Needs the mutex held. The snapshot function must therefore not call changed() or flush(), which
// would lock it again.
void IndexWriter::startLocked() {
    m_changedSinceSnapshot = false;
    m_job = m_snapshot();
    if (!m_thread.joinable())
        m_thread = std::thread(&IndexWriter::run, this);
    m_wake.notify_one();
}

void IndexWriter::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || m_job; });
        if (!m_job)
            return;
        // A moved-from optional still holds a value, so without reset() the same Job would run
        // again.
        Job job = std::move(*m_job);
        m_job.reset();
        // Set under the same lock that cleared m_job, so flush() cannot mistake the gap for
        // idleness.
        m_writing = true;
        lock.unlock();
        for (const QString& file : std::as_const(job.removeFirst))
            QFile::remove(file);
        QString why;
        const bool succeeded =
            job.path.isEmpty() || IndexFile::writeText(job.path, job.encode(), &why);
        job.encode = nullptr;
        if (!succeeded)
            IndexFile::logPersistFailure(m_category, job.path, why);
        lock.lock();
        m_writing = false;
        m_idle.notify_all();
        QMetaObject::invokeMethod(
            this, [this, succeeded, why] { written(succeeded, why); }, Qt::QueuedConnection);
        QMetaObject::invokeMethod(this, &IndexWriter::startIfChanged, Qt::QueuedConnection);
    }
}

void IndexWriter::written(bool succeeded, const QString& why) {
    // Fail, fail, succeed, fail emits writeFailed twice: at the first and the last.
    const bool told = m_failing;
    m_failing = !succeeded;
    if (!succeeded && !told)
        emit writeFailed(why);
}
