#pragma once

#include <QAudioDevice>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class CaptureDelegate;
class FileBox;
class PCMStream;
class QAudioSource;

// One recording's audio source. It lives on the recording's capture thread; start() and
// stop() are called there, and QAudioSource delivers the audio there into the pipeline.
class CaptureSession : public QObject {
    Q_OBJECT
public:
    // How the finished recording came out, measured on the capture thread.
    struct Summary {
        std::int64_t samplesWritten = 0;
        bool converterFailed = false;
        qint64 bytes = 0;
        double audioDuration = 0.0; // 0 when the file cannot be measured
        // Wall-clock time from the device's first samples to the stop; 0 when none came.
        double deliveringDuration = 0.0;
    };

    CaptureSession(const QAudioDevice& device, std::shared_ptr<FileBox> fileBox,
                   std::unique_ptr<PCMStream> pcmStream);
    ~CaptureSession() override;

    // Opens the device in its own format and starts capturing. Empty on success, else why not.
    QString start();
    // Stops the device and finishes the file. Only the first call does anything.
    void stop();
    // stop(), then measures the finished file at path.
    Summary finish(const QString& path);

signals:
    // The device stopped delivering on its own (unplugged, server gone).
    void interrupted();

private:
    void onStateChanged();

    QAudioDevice m_device;
    std::shared_ptr<FileBox> m_fileBox;
    std::unique_ptr<PCMStream> m_pcmStream;
    QAudioSource* m_source = nullptr;
    CaptureDelegate* m_delegate = nullptr;
    double m_deliveringDuration = 0.0;
    bool m_stopped = false;
};
