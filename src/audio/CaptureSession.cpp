/*
 * Runs one recording from a microphone into a file. start() joins a QAudioSource to a
 * CaptureDelegate and returns an empty string or the reason it failed; stop() ends delivery, notes
 * how long audio flowed and closes the file; finish() stops first and then measures the result.
 * start() gives the PCM stream away and stop() acts only once, so an instance serves a single
 * recording.
 */
#include "audio/CaptureSession.h"

#include "audio/AudioFileInfo.h"
#include "audio/CaptureDelegate.h"
#include "audio/FileBox.h"
#include "audio/PCMStream.h"

#include <QAudioSource>
#include <QFileInfo>

namespace {

QString describe(QAudio::Error error) {
    switch (error) {
    case QAudio::NoError:
        return {};
    case QAudio::OpenError:
        return QStringLiteral("the microphone could not be opened");
    case QAudio::IOError:
        return QStringLiteral("reading from the microphone failed");
    case QAudio::UnderrunError:
        return QStringLiteral("the microphone delivered no data");
    case QAudio::FatalError:
        return QStringLiteral("the audio server is not available");
    }
    return QStringLiteral("unknown audio error");
}

// At 16 kHz mono 16-bit, these 20 ms are 320 frames or 640 bytes.
constexpr qint64 kBlockMicroseconds = 20'000;

// The device's own format; 16 kHz mono 16-bit when it states none.
QAudioFormat captureFormat(const QAudioDevice& device) {
    QAudioFormat format = device.preferredFormat();
    if (!format.isValid()) {
        format.setSampleRate(16000);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
    }
    return format;
}

} // namespace

CaptureSession::CaptureSession(const QAudioDevice& device, std::shared_ptr<FileBox> fileBox,
                               std::unique_ptr<PCMStream> pcmStream)
    : m_device(device)
    , m_fileBox(std::move(fileBox))
    , m_pcmStream(std::move(pcmStream)) {}

CaptureSession::~CaptureSession() {
    stop();
}

QString CaptureSession::start() {
    const QAudioFormat format = captureFormat(m_device);
    m_delegate = new CaptureDelegate(format, m_fileBox, std::move(m_pcmStream), this);
    m_source = new QAudioSource(m_device, format, this);
    // The audio server hands the audio over in blocks of this length: short blocks keep the
    // waveform close to the voice. The server keeps what is not yet read, so nothing is lost.
    m_source->setBufferSize(format.bytesForDuration(kBlockMicroseconds));
    connect(m_source, &QAudioSource::stateChanged, this, &CaptureSession::onStateChanged);
    m_source->start(m_delegate);
    // A source can also end up stopped without an error; describe() is empty then, and the general
    // text below stands in.
    if (m_source->error() != QAudio::NoError || m_source->state() == QAudio::StoppedState) {
        const QString reason = describe(m_source->error());
        stop();
        return reason.isEmpty() ? QStringLiteral("the microphone did not start") : reason;
    }
    return {};
}

void CaptureSession::stop() {
    // A failed start, finish() and the destructor all lead here; repeating the steps would
    // overwrite the duration noted the first time.
    if (m_stopped)
        return;
    m_stopped = true;
    if (m_source) {
        // Disconnected first, so a requested stop does not reach onStateChanged().
        disconnect(m_source, nullptr, this, nullptr);
        m_source->stop();
    }
    // Read now because the delegate's clock keeps running after delivery ends.
    if (m_delegate)
        m_deliveringDuration = m_delegate->secondsSinceFirstBuffer();
    m_fileBox->close();
}

CaptureSession::Summary CaptureSession::finish(const QString& path) {
    // The file has to be closed before its size and length are read.
    stop();
    Summary summary;
    summary.samplesWritten = m_fileBox->samplesWritten();
    summary.converterFailed = m_fileBox->converterFailed();
    summary.bytes = QFileInfo(path).size();
    summary.audioDuration = AudioFileInfo::duration(path).value_or(0.0);
    summary.deliveringDuration = m_deliveringDuration;
    return summary;
}

void CaptureSession::onStateChanged() {
    if (!m_stopped && m_source->state() == QAudio::StoppedState &&
        m_source->error() != QAudio::NoError)
        emit interrupted();
}
