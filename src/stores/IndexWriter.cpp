#include "stores/IndexWriter.h"

#include "stores/IndexFile.h"

IndexWriter::IndexWriter(const QLoggingCategory& category)
    : m_category(category) {}

IndexWriter::~IndexWriter() {
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void IndexWriter::schedule(const QString& path, Encode encode) {
    {
        const std::lock_guard lock(m_mutex);
        if (!m_pending.empty() && m_pending.back().path == path)
            m_pending.back().encode = std::move(encode);
        else
            m_pending.push_back({path, std::move(encode)});
        if (!m_thread.joinable())
            m_thread = std::thread(&IndexWriter::run, this);
    }
    m_wake.notify_one();
}

void IndexWriter::wait() {
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_pending.empty() && !m_writing; });
}

void IndexWriter::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || !m_pending.empty(); });
        if (m_pending.empty())
            return;
        Job job = std::move(m_pending.front());
        m_pending.pop_front();
        m_writing = true;
        lock.unlock();
        if (!IndexFile::writeText(job.path, job.encode()))
            IndexFile::logPersistFailure(m_category, job.path);
        job = {};
        lock.lock();
        m_writing = false;
        m_done.notify_all();
    }
}
