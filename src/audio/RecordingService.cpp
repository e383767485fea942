/*
 * Runs each recording as a shared CaptureRun that moves from m_starting to m_recording to
 * m_stopping, while its device and file work is posted to the run's own thread. start() and stop()
 * are coroutines: while they are suspended, cancel(), finishStopsNow() and the device poll can run
 * and leave flags on the run, which the coroutines read once they resume. A capture thread ends
 * when release() or the job posted by stop() calls quit(); its finished signal then deletes the
 * session and the thread object.
 */
#include "audio/RecordingService.h"

#include "audio/AacFileWriter.h"
#include "audio/CaptureSession.h"
#include "audio/FileBox.h"
#include "audio/PCMStream.h"
#include "audio/TemporaryAudio.h"
#include "core/OffThread.h"
#include "core/PreciseSleep.h"
#include "platform/AudioInputs.h"
#include "platform/MicrophonePermission.h"

#include <QCoroFuture>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QPointer>
#include <QThread>

#include <chrono>
#include <cmath>

Q_LOGGING_CATEGORY(lcRecording, "com.murvane.mac.Recording")

// One recording: its capture thread with the session on it, and its file.
struct CaptureRun {
    // Turns null once the thread object has deleted itself, which is how release() and the waits
    // see that the run has already ended.
    QPointer<QThread> thread;
    CaptureSession* session = nullptr; // lives on thread; deleted when it ends
    QString path;
    QByteArray deviceId;
    QDateTime startedAt;
    QElapsedTimer clock;
    qint64 stoppedAtMs = 0;          // clock's reading at the stop
    CaptureSession::Summary summary; // written on the capture thread as the file is finished
    bool cancelled = false;
    bool interrupted = false;
    // Set when finishStopsNow() has decided what happens to the file; stop() must then leave it
    // alone.
    bool handedOverAtQuit = false;
};

namespace {

// The coroutines below return named results, never a temporary built in the co_return
// statement: GCC 12 destroys such temporaries twice.
RecordingResult failure(RecordingError error, const QString& detail = {},
                        const QString& path = {}) {
    return RecordingResult{path, RecordingFailure{error, detail}};
}

// Stops the run's device and ends its thread, deleting the file when asked. Does not wait.
void release(const CaptureRun& run, bool deleteFile) {
    if (!run.thread)
        return;
    // The job copies the session pointer and the path, so it does not need the run to stay alive.
    // The session's stop() finishes the file, so the removal has to follow it, and quit() ends the
    // event loop once the job has returned.
    OffThread::runIn(run.session, [session = run.session, path = run.path, deleteFile] {
        session->stop();
        if (deleteFile)
            QFile::remove(path);
        QThread::currentThread()->quit();
        return true;
    });
}

} // namespace

RecordingService::RecordingService(MicrophonePermission& permission, QObject* parent)
    : QObject(parent)
    , m_permission(permission) {
    // The audio server's device list is watched by polling: Qt does not reliably signal a
    // source that goes away, and the device itself just stops delivering.
    m_devicePoll.setInterval(1000);
    connect(&m_devicePoll, &QTimer::timeout, this, &RecordingService::checkDeviceStillPresent);
    // The encoder's first set-up in a process costs several times the later ones: it is paid
    // here, on the side, rather than between the first press and the microphone. Its file
    // does not take a recording's name, so nothing looking for recordings ever sees it.
    OffThread::runOnPool([] {
        // The job captures nothing of the service and may outlive it. A failure here is ignored,
        // as the file is thrown away in either case.
        const QString path = TemporaryAudio::newPath(QStringLiteral("murvane-encoder-warmup-"));
        QString error;
        AacFileWriter::create(path, &error).reset();
        QFile::remove(path);
        return true;
    });
}

RecordingService::~RecordingService() {
    std::vector<std::shared_ptr<CaptureRun>> runs = m_stopping;
    runs.push_back(m_starting);
    runs.push_back(m_recording);
    for (const auto& run : runs) {
        if (!run || !run->thread)
            continue;
        // A running or half-started recording loses its file. One already being stopped keeps it,
        // as its finishing job was posted earlier.
        release(*run, run == m_recording || run == m_starting);
        // Blocks until the posted work is done and the thread has ended, so no capture thread
        // still runs when the service is gone.
        run->thread->wait();
    }
}

std::optional<QDateTime> RecordingService::startedAt() const {
    if (m_state != State::recording || !m_recording)
        return std::nullopt;
    return m_recording->startedAt;
}

void RecordingService::setState(State state) {
    if (m_state == state)
        return;
    m_state = state;
    if (state == State::recording)
        m_devicePoll.start();
    else
        m_devicePoll.stop();
    // Emitted last, so that slots already see the new state and the poll timer matches it.
    emit stateChanged();
}

QAudioDevice
RecordingService::resolveInputDevice(const std::optional<QString>& selectedMicrophoneUID) {
    if (selectedMicrophoneUID) {
        // The stored id is the device id as UTF-8 text, the form availableMicrophones() gives out.
        const QByteArray id = selectedMicrophoneUID->toUtf8();
        for (const QAudioDevice& device : AudioInputs::microphones()) {
            if (device.id() == id)
                return device;
        }
    }
    return AudioInputs::defaultMicrophone();
}

QCoro::Task<RecordingResult> RecordingService::start(std::optional<QString> selectedMicrophoneUID) {
    // The state stays idle while a start is under way, so m_starting has to be checked as well.
    if (m_state != State::idle || m_starting) {
        const RecordingResult result = failure(RecordingError::notRecording);
        co_return result;
    }

    auto permission = m_permission.status();
    if (permission == MicrophonePermission::Status::notDetermined)
        permission = co_await m_permission.request();
    if (permission != MicrophonePermission::Status::authorized) {
        const RecordingResult result = failure(RecordingError::microphonePermissionDenied);
        co_return result;
    }
    // Checked again because the permission request can suspend this coroutine, and another start()
    // may have got through meanwhile.
    if (m_state != State::idle || m_starting) {
        const RecordingResult result = failure(RecordingError::notRecording);
        co_return result;
    }

    const QAudioDevice device = resolveInputDevice(selectedMicrophoneUID);
    if (device.isNull()) {
        const RecordingResult result = failure(RecordingError::noInputDevice);
        co_return result;
    }
    qCInfo(lcRecording, "RecordingService.start: device name=%s uniqueID=%s",
           qUtf8Printable(device.description()), device.id().constData());

    auto run = std::make_shared<CaptureRun>();
    run->path = TemporaryAudio::newPath(QStringLiteral("mrv-"));
    run->deviceId = device.id();
    QString error;
    auto writer = AacFileWriter::create(run->path, &error);
    if (!writer) {
        // Clears whatever a failed create() may have left at the path; removing a missing file
        // does no harm.
        QFile::remove(run->path);
        {
            const RecordingResult result = failure(RecordingError::fileCreationFailed, error);
            co_return result;
        }
    }
    auto fileBox = std::make_shared<FileBox>(std::move(writer));
    // Without a handler there is no live stream, and the session gets a null pointer.
    auto pcmStream = m_pcmStreamHandler ? std::make_unique<PCMStream>(m_pcmStreamHandler) : nullptr;

    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("com.murvane.mac.audio-capture"));
    run->thread = thread;
    // Created without a parent, because moveToThread() refuses an object that has one.
    run->session = new CaptureSession(device, fileBox, std::move(pcmStream));
    run->session->moveToThread(thread);
    connect(thread, &QThread::finished, run->session, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // With this as the context object, the slot runs on the service's thread. The weak pointer
    // keeps the connection from holding the run alive; a signal that arrives after the run is gone
    // is ignored.
    connect(run->session, &CaptureSession::interrupted, this,
            [this, weak = std::weak_ptr<CaptureRun>(run)] {
                if (auto run = weak.lock())
                    markInterrupted(run);
            });
    thread->start(QThread::HighPriority);

    // Set before the wait below, so that cancel() and the destructor can find the run while its
    // device is being opened.
    m_starting = run;
    auto starting =
        OffThread::runIn(run->session, [session = run->session] { return session->start(); });
    const QString startError = co_await starting;
    m_starting.reset();
    // cancel() just flags a starting run, so its device is released here. A cancel takes
    // precedence over a start error, and the file is deleted in both cases.
    if (run->cancelled || !startError.isEmpty()) {
        release(*run, true);
        const RecordingResult result = run->cancelled
                                           ? failure(RecordingError::cancelled)
                                           : failure(RecordingError::engineStartFailed, startError);
        co_return result;
    }

    // Both times begin after the device has started, so the time spent opening it does not count
    // towards the recording's length.
    run->startedAt = QDateTime::currentDateTime();
    run->clock.start();
    // Must precede setState(), because a stateChanged slot may ask startedAt(), which needs the
    // run.
    m_recording = run;
    setState(State::recording);
    qCInfo(lcRecording, "RecordingService.start: session running, url=%s",
           qUtf8Printable(QFileInfo(run->path).fileName()));
    const RecordingResult result{run->path, std::nullopt};
    co_return result;
}

QCoro::Task<RecordingResult> RecordingService::stop() {
    if (m_state != State::recording || !m_recording) {
        const RecordingResult result = failure(RecordingError::notRecording);
        co_return result;
    }
    // Leaves m_recording before the first suspension: a second stop() then gets notRecording, and
    // a new start() can begin while this file is being finished.
    const std::shared_ptr<CaptureRun> run = std::move(m_recording);
    m_recording.reset();
    setState(State::idle);
    m_stopping.push_back(run);

    run->stoppedAtMs = run->clock.elapsed();
    auto finishing = OffThread::runIn(run->session, [run] {
        // Kept in the run as well as returned, because finishStopsNow() reads it while it blocks
        // the thread on which this coroutine would resume.
        run->summary = run->session->finish(run->path);
        QThread::currentThread()->quit();
        return run->summary;
    });
    const CaptureSession::Summary summary = co_await finishing;
    qCInfo(lcRecording, "Recording file finished.");
    co_await PreciseSleep::sleepFor(stopSettle);
    // The run stays listed through the wait and the settle time, so a cancel or a quit can still
    // reach it; from here on its flags are settled.
    std::erase(m_stopping, run);

    // Comes before the cancelled check, so that a later cancel cannot delete a file that
    // finishStopsNow() has handed over.
    if (run->handedOverAtQuit) {
        const RecordingResult result = failure(RecordingError::cancelled);
        co_return result;
    }
    if (run->cancelled) {
        QFile::remove(run->path);
        {
            const RecordingResult result = failure(RecordingError::cancelled);
            co_return result;
        }
    }
    // Read after the finishing and the settle time, so both count: a stop at 0.40 s reads at least
    // about 0.55 s and is kept, while one at 0.30 s with a quick finish reads about 0.45 s and is
    // deleted.
    const double wallClock = static_cast<double>(run->clock.elapsed()) / 1000.0;
    const double drift = wallClock - summary.audioDuration;
    qCInfo(lcRecording,
           "Stopped recording: wallClock=%.2fs audioDuration=%.2fs drift=%.2fs bytes=%lld url=%s",
           wallClock, summary.audioDuration, drift, static_cast<long long>(summary.bytes),
           qUtf8Printable(QFileInfo(run->path).fileName()));
    // The device delivers its first samples a while after the session starts: audio is lost
    // (or doubled) only when the file differs from the time the device was delivering.
    const double lost = summary.deliveringDuration - summary.audioDuration;
    // Affects the log alone, not the result. With 10.0 s of delivery and 8.5 s in the file, lost
    // is 1.5 and warns; a negative value means the file is longer than the delivery.
    if (summary.deliveringDuration > 0.0 && std::abs(lost) > 1.0)
        qCWarning(lcRecording,
                  "Audio file is %.1fs off from wall-clock. Some audio may have been lost or "
                  "duplicated.",
                  lost);

    if (wallClock < minimumDuration) {
        QFile::remove(run->path);
        {
            const RecordingResult result = failure(RecordingError::recordingTooShort);
            co_return result;
        }
    }
    // The order of the checks decides the error: a lost microphone is reported as too short when
    // the recording is under the minimum, and as inputDeviceLost even when the file is empty.
    if (run->interrupted) {
        const RecordingResult result = failure(RecordingError::inputDeviceLost, {}, run->path);
        co_return result;
    }
    if (summary.samplesWritten == 0 || summary.audioDuration <= 0.0) {
        const RecordingResult result =
            failure(summary.converterFailed ? RecordingError::converterUnavailable
                                            : RecordingError::noAudioCaptured,
                    {}, run->path);
        co_return result;
    }
    const RecordingResult result{run->path, std::nullopt};
    co_return result;
}

void RecordingService::cancel() {
    // Starting and stopping runs are just flagged, because their suspended coroutines clean up
    // when they resume. A running one has no coroutine waiting, so it is released below.
    if (m_starting)
        m_starting->cancelled = true;
    for (const auto& run : m_stopping)
        run->cancelled = true;
    if (!m_recording)
        return;
    // Also makes markInterrupted() ignore a signal from the session that arrives late.
    m_recording->cancelled = true;
    release(*m_recording, true);
    m_recording.reset();
    setState(State::idle);
}

QStringList RecordingService::finishStopsNow() {
    QStringList finished;
    for (const auto& run : m_stopping) {
        if (run->cancelled || run->handedOverAtQuit)
            continue;
        // Set before the wait, so stop() leaves the file alone even when the time limit runs out.
        // Such a run is not listed among the finished ones.
        run->handedOverAtQuit = true;
        // The capture thread ends once the file is finished; the wait makes its summary ours.
        // (A thread already gone has ended with its file finished.)
        if (run->thread && !run->thread->wait(QDeadlineTimer(finishAtQuitLimit))) {
            qCWarning(lcRecording) << "The recording could not be finished before the quit";
            continue;
        }
        // Built from the reading taken at the stop, since the clock is still running: 400 ms plus
        // the 150 ms settle time gives 0.55 s. Unlike in stop(), the time spent finishing the file
        // is not included.
        const double wallClock =
            static_cast<double>(run->stoppedAtMs + stopSettle.count()) / 1000.0;
        // A file without samples is removed here, whereas stop() keeps it and reports a failure.
        if (wallClock < minimumDuration || run->summary.samplesWritten == 0) {
            QFile::remove(run->path);
            continue;
        }
        qCInfo(lcRecording, "Recording %s finished at the quit",
               qUtf8Printable(QFileInfo(run->path).fileName()));
        finished.append(run->path);
    }
    return finished;
}

void RecordingService::markInterrupted(const std::shared_ptr<CaptureRun>& run) {
    // The session's signal and the poll can both report the same loss; the first one counts.
    if (run->interrupted || run->cancelled)
        return;
    run->interrupted = true;
    qCWarning(lcRecording) << "RecordingService: the microphone stopped delivering audio";
    // A run still starting or already stopping keeps the flag, but the signal is for the running
    // one.
    if (run == m_recording)
        emit captureInterrupted();
}

void RecordingService::checkDeviceStillPresent() {
    if (!m_recording)
        return;
    for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
        if (device.id() == m_recording->deviceId)
            return;
    }
    // Marks the run without stopping it: it stays in m_recording until stop() or cancel(), and
    // later polls change nothing.
    markInterrupted(m_recording);
}
