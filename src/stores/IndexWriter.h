#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Writes a store's index files on a thread of its own, one write at a time, so that a change
// never waits on the disk. A write scheduled while an earlier one of the same file has not yet
// begun takes its place: a burst of changes costs at most two writes, and a crash loses at most
// the changes made while the last write ran. Each write is atomic; a failed one leaves the
// previous file intact and is logged to the store's category.
class IndexWriter {
public:
    // Makes the file's bytes, on the writer's thread: it must hold what it encodes by value
    // (a copy of an implicitly shared list is such a snapshot).
    using Encode = std::function<QByteArray()>;

    explicit IndexWriter(const QLoggingCategory& category);
    // Makes every write scheduled so far.
    ~IndexWriter();
    IndexWriter(const IndexWriter&) = delete;
    IndexWriter& operator=(const IndexWriter&) = delete;

    void schedule(const QString& path, Encode encode);
    // Blocks until every write scheduled so far has been made (or has failed).
    void wait();

private:
    struct Job {
        QString path;
        Encode encode;
    };
    void run();

    const QLoggingCategory& m_category;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Job> m_pending;
    bool m_writing = false;
    bool m_quit = false;
    std::thread m_thread;
};
