#pragma once

#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// A private PulseAudio daemon for tests, with virtual microphones fed from memory. start()
// points this process at it (XDG_RUNTIME_DIR, PULSE_SERVER), so call it before anything uses
// QMediaDevices. The daemon is killed when the object goes.
class PulseAudioServer {
public:
    PulseAudioServer();
    ~PulseAudioServer();
    PulseAudioServer(const PulseAudioServer&) = delete;
    PulseAudioServer& operator=(const PulseAudioServer&) = delete;

    // Starts the daemon and waits until it answers. False, with the reason in error, if not.
    bool start(QString* error);
    void stop();

    // A 16 kHz mono 16-bit source fed through a pipe (faster than real time): what feed()
    // writes is what a recording from it receives; while nothing is written it delivers
    // nothing.
    bool addPipeSource(const QString& name);
    bool removeSource(const QString& name);
    bool setDefaultSource(const QString& name);

    // Writes 16 kHz mono 16-bit samples into the source; returns once the daemon took them.
    bool feed(const QString& name, const QByteArray& samples);

    // Runs pactl against the daemon; its standard output, or nothing on failure.
    std::optional<QByteArray> pactl(const QStringList& arguments);

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    QProcess m_daemon;
    QHash<QString, int> m_modules;
    QHash<QString, QString> m_pipes;
};
