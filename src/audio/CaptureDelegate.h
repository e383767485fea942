#pragma once

#include "audio/PCMStream.h"
#include "audio/PcmBuffer.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QElapsedTimer>
#include <QIODevice>

#include <memory>
#include <optional>

class FileBox;

// Receives the microphone's audio from QAudioSource (which writes into it, on the capture
// thread) and runs every block through the pipeline: to float, into the AAC file, to the live
// PCM stream when there is one, and its level to AudioLevels on the GUI thread.
class CaptureDelegate : public QIODevice {
    Q_OBJECT
public:
    CaptureDelegate(const QAudioFormat& format, std::shared_ptr<FileBox> fileBox,
                    std::unique_ptr<PCMStream> pcmStream, QObject* parent = nullptr);
    ~CaptureDelegate() override;

    // The wall-clock time since the device delivered its first samples; 0 before that.
    double secondsSinceFirstBuffer() const;

    // Interleaved samples of the given format to one float plane per channel; nothing for an
    // unknown sample format or no whole frame.
    static std::optional<PcmBuffer> makePCMBuffer(const char* data, qint64 bytes,
                                                  const QAudioFormat& format);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void process(const char* data, qint64 bytes);

    QAudioFormat m_format;
    std::shared_ptr<FileBox> m_fileBox;
    std::unique_ptr<PCMStream> m_pcmStream;
    QByteArray m_partialFrame;
    bool m_loggedFormat = false;
    QElapsedTimer m_sinceFirstBuffer;
};

// The level of a block between 0 and 1 from the loudness of its first channel: the square
// root of min(9 × RMS, 1). Nothing for an empty block.
std::optional<float> computeRMS(const PcmBuffer& buffer);
