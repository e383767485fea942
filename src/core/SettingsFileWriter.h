#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <condition_variable>
#include <mutex>
#include <thread>

// Writes changes to a preferences file (INI) on a thread of its own, so that a change never
// waits on the disk: writing the file ends in an fsync, which takes a few milliseconds on a
// quiet disk and hundreds of milliseconds while something else writes a lot. Changes go into
// the file in the order they were made; those made while a write runs go in together with the
// next. Only the keys changed are written, so keys another writer put there stay.
class SettingsFileWriter {
public:
    explicit SettingsFileWriter(QString path);
    // Writes every change made so far.
    ~SettingsFileWriter();
    SettingsFileWriter(const SettingsFileWriter&) = delete;
    SettingsFileWriter& operator=(const SettingsFileWriter&) = delete;

    // An invalid value removes the key.
    void set(const QString& key, const QVariant& value);
    // Blocks until the file holds every change made so far (or its write has failed).
    void flush();

private:
    struct Change {
        QString key;
        QVariant value;
    };

    void run();
    void write(const QList<Change>& changes) const;

    const QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    QList<Change> m_pending;
    bool m_writing = false;
    bool m_quit = false;
    std::thread m_thread;
};
