/*
 * Runs a pulseaudio daemon in a temporary runtime folder and steers it through the pactl command.
 * start() sets this process's environment first, because the daemon and each pactl child inherit
 * the socket's place from it. Every source is a pipe module: addPipeSource() files the module's
 * index and the pipe's path under the source's name, removeSource() uses the first and feed() the
 * second. Sources can be added only after start() has made the runtime folder.
 */
#include "fakes/PulseAudioServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

#include <optional>
#include <signal.h>
#include <sys/prctl.h>

PulseAudioServer::PulseAudioServer() = default;

PulseAudioServer::~PulseAudioServer() {
    stop();
}

bool PulseAudioServer::start(QString* error) {
    m_runtime = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/murvane-pulse-XXXXXX"));
    if (!m_runtime->isValid()) {
        *error = QStringLiteral("no runtime folder");
        return false;
    }
    // An XDG runtime folder has to be accessible to its owner alone.
    QFile::setPermissions(m_runtime->path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray runtime = m_runtime->path().toUtf8();
    // These must be set before systemEnvironment() is read below, or the daemon would be started
    // with the old runtime folder.
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("PULSE_SERVER", "unix:" + runtime + "/pulse/native");

    // Off the session bus: parallel tests each run a daemon, and only one could own its name.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    environment.remove(QStringLiteral("DISPLAY"));
    m_daemon.setProcessEnvironment(environment);
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.setStandardOutputFile(QProcess::nullDevice());
    // The daemon ends with the test process, even when the test crashes.
    m_daemon.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // With -n the default startup script is skipped, so the Unix socket protocol is the one module
    // loaded here. The idle time of -1 keeps the daemon up while no client is connected.
    m_daemon.start(QStringLiteral("pulseaudio"),
                   {QStringLiteral("--daemonize=no"), QStringLiteral("--system=false"),
                    QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                    QStringLiteral("--log-level=error"), QStringLiteral("-n"),
                    QStringLiteral("--load=module-native-protocol-unix")});
    if (!m_daemon.waitForStarted(5000)) {
        *error = QStringLiteral("pulseaudio did not start: ") + m_daemon.errorString();
        return false;
    }
    // A started process may not have its socket ready yet, so "pactl info" is retried until it
    // succeeds. The deadline is looked at between tries only, so a slow last try can run past the
    // 10 seconds.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (m_daemon.state() != QProcess::Running) {
            *error = QStringLiteral("pulseaudio exited");
            return false;
        }
        if (pactl({QStringLiteral("info")}))
            return true;
        QThread::msleep(50);
    }
    *error = QStringLiteral("pulseaudio did not answer");
    return false;
}

void PulseAudioServer::stop() {
    // Makes a repeated call harmless, such as the destructor's after an explicit stop().
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(3000)) {
        m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }
}

std::optional<QByteArray> PulseAudioServer::pactl(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    // waitForFinished() is also false when pactl could not be started, so a missing tool ends here
    // like a timeout, a crash or a non-zero exit code.
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

bool PulseAudioServer::addPipeSource(const QString& name) {
    const QString fifo = m_runtime->filePath(name + QStringLiteral(".fifo"));
    // On success pactl prints the index of the new module, which is the handle that unload-module
    // takes later.
    const auto index = pactl({QStringLiteral("load-module"), QStringLiteral("module-pipe-source"),
                              QStringLiteral("source_name=") + name, QStringLiteral("file=") + fifo,
                              QStringLiteral("format=s16le"), QStringLiteral("rate=16000"),
                              QStringLiteral("channels=1")});
    if (!index)
        return false;
    m_modules.insert(name, index->trimmed().toInt());
    m_pipes.insert(name, fifo);
    return true;
}

bool PulseAudioServer::removeSource(const QString& name) {
    if (!m_modules.contains(name))
        return false;
    // take() forgets the index even if unloading fails, so a second call for the same name returns
    // false without running pactl.
    const bool removed =
        pactl({QStringLiteral("unload-module"), QString::number(m_modules.take(name))}).has_value();
    m_pipes.remove(name);
    return removed;
}

bool PulseAudioServer::setDefaultSource(const QString& name) {
    return pactl({QStringLiteral("set-default-source"), name}).has_value();
}

bool PulseAudioServer::feed(const QString& name, const QByteArray& samples) {
    QFile pipe(m_pipes.value(name));
    // An unknown name gives an empty path and is refused here. Opening a pipe for writing blocks
    // until a reader has it open.
    if (pipe.fileName().isEmpty() || !pipe.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    return pipe.write(samples) == samples.size();
}
