#pragma once

#include "audio/AudioCapture.h"
#include "audio/RecordingError.h"

#include <QAudioDevice>
#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class MicrophonePermission;
struct CaptureRun;

// Records the microphone into a 16 kHz mono AAC file ("mrv-<UUID>.m4a" in the temporary
// folder) while a dictation runs. GUI thread: start(), stop() and cancel() never block it;
// every recording gets a capture thread of its own ("com.murvane.mac.audio-capture") that
// owns the device, converts, encodes and measures levels, which it hands to AudioLevels.
class RecordingService : public QObject, public AudioCapture {
    Q_OBJECT
public:
    enum class State { idle, recording };
    using PcmStreamHandler = std::function<void(const QByteArray&)>;

    // The shortest wall-clock length, in seconds, of a recording that stop() keeps.
    static constexpr double minimumDuration = 0.5;
    // How long stop() waits once the file is closed; the wall-clock length it checks includes it.
    static constexpr std::chrono::milliseconds stopSettle{150};

    explicit RecordingService(MicrophonePermission& permission, QObject* parent = nullptr);
    ~RecordingService() override;

    State state() const { return m_state; }
    // When the running recording started; nothing while idle.
    std::optional<QDateTime> startedAt() const;

    // Consumer of a live 16 kHz 16-bit mono PCM stream, called on the capture thread. Takes
    // effect with the next start().
    void setPcmStreamHandler(PcmStreamHandler handler) { m_pcmStreamHandler = std::move(handler); }

    // Starts recording from the chosen microphone (its unique id; nothing = the system
    // default; an id that is not connected falls back to the default). Gives the file's path
    // once the device runs.
    QCoro::Task<RecordingResult> start(std::optional<QString> selectedMicrophoneUID) override;
    // Ends the recording and gives its file. Under half a second the file is deleted and the
    // failure is recordingTooShort. A microphone lost midway (inputDeviceLost) or a file
    // without audio (noAudioCaptured) fails with the file kept.
    QCoro::Task<RecordingResult> stop() override;
    // Discards the running recording, or the one being started or stopped: its device is
    // released and its file deleted. Does nothing when there is nothing to cancel.
    void cancel() override;
    // Waits up to finishAtQuitLimit for each file to be finished on its capture thread.
    QStringList finishStopsNow() override;
    static constexpr std::chrono::milliseconds finishAtQuitLimit{5000};

    // The device to record from: the chosen one when connected, else the system default.
    static QAudioDevice resolveInputDevice(const std::optional<QString>& selectedMicrophoneUID);

signals:
    void stateChanged();
    // The microphone of the running recording went away; stop() will report inputDeviceLost.
    void captureInterrupted();

private:
    void markInterrupted(const std::shared_ptr<CaptureRun>& run);
    void checkDeviceStillPresent();
    void setState(State state);

    MicrophonePermission& m_permission;
    QTimer m_devicePoll; // while recording: is the microphone still there?
    State m_state = State::idle;
    PcmStreamHandler m_pcmStreamHandler;
    std::shared_ptr<CaptureRun> m_starting;
    std::shared_ptr<CaptureRun> m_recording;
    std::vector<std::shared_ptr<CaptureRun>> m_stopping;
};
