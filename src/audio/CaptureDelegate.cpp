/*
 * Turns raw byte blocks from the audio source into float planes and passes each one on.
 * writeData() restores frame alignment, process() converts through makePCMBuffer() and hands the
 * result to the file, then the optional stream, then the level meter. This happens inside the
 * write call itself, so slow work here holds up delivery; only the level update is queued for
 * another thread.
 */
#include "audio/CaptureDelegate.h"

#include "audio/AudioLevels.h"
#include "audio/FileBox.h"
#include "audio/PCMStream.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

Q_LOGGING_CATEGORY(lcCaptureDelegate, "com.murvane.mac.Recording")

namespace {

template <typename Sample, typename Scale>
void deinterleave(const char* data, PcmBuffer& out, Scale scale) {
    const auto channels = static_cast<std::size_t>(out.channels);
    for (std::size_t c = 0; c < channels; ++c) {
        float* plane = out.channel(static_cast<int>(c));
        for (std::size_t j = 0; j < out.frames; ++j) {
            Sample sample;
            // Copied bytewise because data need not be aligned for Sample. With 2 channels, frame
            // 3 of channel 1 is sample 3 * 2 + 1 = 7 of the block.
            std::memcpy(&sample, data + (j * channels + c) * sizeof(Sample), sizeof(Sample));
            plane[j] = scale(sample);
        }
    }
}

} // namespace

CaptureDelegate::CaptureDelegate(const QAudioFormat& format, std::shared_ptr<FileBox> fileBox,
                                 std::unique_ptr<PCMStream> pcmStream, QObject* parent)
    : QIODevice(parent)
    , m_format(format)
    , m_fileBox(std::move(fileBox))
    , m_pcmStream(std::move(pcmStream)) {
    // A QIODevice accepts writes only once it is open, so this has to happen before the source
    // starts.
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

CaptureDelegate::~CaptureDelegate() = default;

double CaptureDelegate::secondsSinceFirstBuffer() const {
    return m_sinceFirstBuffer.isValid() ? static_cast<double>(m_sinceFirstBuffer.elapsed()) / 1000.0
                                        : 0.0;
}

qint64 CaptureDelegate::readData(char*, qint64) {
    return -1;
}

qint64 CaptureDelegate::writeData(const char* data, qint64 size) {
    const int frameBytes = m_format.bytesPerFrame();
    if (frameBytes <= 0 || size <= 0)
        return size;
    // The full size is returned although size shrinks below: bytes held back in m_partialFrame are
    // taken too, and a smaller count would say they were refused.
    const qint64 accepted = size;
    // Blocks normally hold whole frames; a split frame is completed by the next block.
    if (!m_partialFrame.isEmpty()) {
        // With 4-byte frames and 3 bytes held, a block of 10 gives 1 byte to complete the frame, 8
        // as two whole frames, and 1 to hold for the next block.
        const qint64 take = std::min<qint64>(frameBytes - m_partialFrame.size(), size);
        m_partialFrame.append(data, take);
        data += take;
        size -= take;
        if (m_partialFrame.size() == frameBytes) {
            process(m_partialFrame.constData(), frameBytes);
            m_partialFrame.clear();
        }
    }
    const qint64 whole = size - size % frameBytes;
    if (whole > 0)
        process(data, whole);
    if (whole < size)
        m_partialFrame.append(data + whole, size - whole);
    return accepted;
}

void CaptureDelegate::process(const char* data, qint64 bytes) {
    const auto buffer = makePCMBuffer(data, bytes, m_format);
    if (!buffer)
        return;
    // The flag guards the clock as well as the log line: restarting the timer would lose the time
    // already counted.
    if (!m_loggedFormat) {
        m_loggedFormat = true;
        m_sinceFirstBuffer.start();
        qCInfo(lcCaptureDelegate,
               "CaptureDelegate: first sample buffer sampleRate=%d channels=%d sampleFormat=%d",
               buffer->sampleRate, buffer->channels, static_cast<int>(m_format.sampleFormat()));
    }
    m_fileBox->write(*buffer);
    if (m_pcmStream)
        m_pcmStream->forward(*buffer);
    // The level is captured by value, since the buffer is gone when the queued call runs on the
    // application object's thread.
    if (const auto level = computeRMS(*buffer)) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [value = *level] { AudioLevels::shared().push(value); },
            Qt::QueuedConnection);
    }
}

std::optional<PcmBuffer> CaptureDelegate::makePCMBuffer(const char* data, qint64 bytes,
                                                        const QAudioFormat& format) {
    const int frameBytes = format.bytesPerFrame();
    if (!data || frameBytes <= 0 || format.channelCount() <= 0 || format.sampleRate() <= 0)
        return std::nullopt;
    PcmBuffer out;
    out.sampleRate = format.sampleRate();
    out.channels = format.channelCount();
    out.frames = static_cast<std::size_t>(bytes / frameBytes);
    if (out.frames == 0)
        return std::nullopt;
    out.samples.resize(out.frames * static_cast<std::size_t>(out.channels));
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8:
        // Unsigned samples rest at 128, so 0 becomes -1 and 255 becomes about 0.992.
        deinterleave<std::uint8_t>(data, out, [](std::uint8_t s) { return (s - 128) / 128.0f; });
        break;
    case QAudioFormat::Int16:
        // Scaled so that 32767 is exactly full scale; -32768 lands a hair below -1.
        deinterleave<std::int16_t>(data, out, [](std::int16_t s) { return s * (1.0f / 32767); });
        break;
    case QAudioFormat::Int32:
        // Divided as double and narrowed afterwards, as a float cannot hold 2147483647 exactly.
        deinterleave<std::int32_t>(
            data, out, [](std::int32_t s) { return static_cast<float>(s / 2147483647.0); });
        break;
    case QAudioFormat::Float:
        // A single channel is already one contiguous plane.
        if (out.channels == 1)
            std::memcpy(out.samples.data(), data, out.frames * sizeof(float));
        else
            deinterleave<float>(data, out, [](float s) { return s; });
        break;
    default:
        return std::nullopt;
    }
    return out;
}

std::optional<float> computeRMS(const PcmBuffer& buffer) {
    if (buffer.frames == 0 || buffer.channels <= 0)
        return std::nullopt;
    const float* samples = buffer.channel(0);
    float sum = 0.0f;
    for (std::size_t i = 0; i < buffer.frames; ++i)
        sum += samples[i] * samples[i];
    const float rms = std::sqrt(sum / static_cast<float>(buffer.frames));
    // The root lifts quiet speech: an RMS of 0.01 gives 0.09 and then 0.3, while anything from
    // about 0.111 up reads as 1.
    return std::sqrt(std::min(rms * 9.0f, 1.0f));
}
