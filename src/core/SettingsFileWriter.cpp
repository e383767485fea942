/*
 * Passes changes from callers to a worker thread through m_pending, which m_mutex guards along
 * with the two flags. set() adds a change, starts the thread if there is none yet and wakes it;
 * run() takes the whole list, writes it and then signals flush().
 */
#include "core/SettingsFileWriter.h"

#include <QLoggingCategory>
#include <QSettings>

Q_LOGGING_CATEGORY(lcSettingsFileWriter, "com.murvane.mac.SettingsFileWriter")

SettingsFileWriter::SettingsFileWriter(QString path)
    : m_path(std::move(path)) {}

SettingsFileWriter::~SettingsFileWriter() {
    // No thread means that set() was never called, so there is nothing to write.
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_one();
    // The thread writes what is pending before it ends.
    m_thread.join();
}

void SettingsFileWriter::set(const QString& key, const QVariant& value) {
    {
        const std::lock_guard lock(m_mutex);
        m_pending.append({key, value});
        if (!m_thread.joinable())
            m_thread = std::thread(&SettingsFileWriter::run, this);
    }
    m_wake.notify_one();
}

void SettingsFileWriter::flush() {
    std::unique_lock lock(m_mutex);
    // An empty list is not enough, because run() empties it before the write has begun.
    m_idle.wait(lock, [this] { return m_pending.isEmpty() && !m_writing; });
}

void SettingsFileWriter::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || !m_pending.isEmpty(); });
        // An empty list here means m_quit woke the thread. Testing the list rather than the flag
        // gets the last changes written before the thread ends.
        if (m_pending.isEmpty())
            return;
        const QList<Change> changes = std::exchange(m_pending, {});
        m_writing = true;
        // The lock is released during the write so that set() does not wait for the disk.
        lock.unlock();
        write(changes);
        lock.lock();
        m_writing = false;
        m_idle.notify_all();
    }
}

void SettingsFileWriter::write(const QList<Change>& changes) const {
    QSettings file(m_path, QSettings::IniFormat);
    for (const Change& change : changes) {
        if (change.value.isValid())
            file.setValue(change.key, change.value);
        else
            file.remove(change.key);
    }
    // setValue() and remove() change only memory; sync() reaches the file, so the status is read
    // after it.
    file.sync();
    if (file.status() != QSettings::NoError)
        qCWarning(lcSettingsFileWriter) << "Could not write the preferences file" << m_path;
}
