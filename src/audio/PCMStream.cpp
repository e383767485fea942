/*
 * Turns each captured block into 16-bit samples and calls the handler synchronously with them. The
 * first block fixes the converter's rate and channel count; if building it fails, this and later
 * blocks are dropped.
 */
#include "audio/PCMStream.h"

#include <QLoggingCategory>

#include <cstdint>

Q_LOGGING_CATEGORY(lcPCMStream, "com.murvane.mac.Recording")

PCMStream::PCMStream(Handler handler)
    : m_handler(std::move(handler)) {}

void PCMStream::forward(const PcmBuffer& input) {
    if (!m_converterTried) {
        m_converterTried = true;
        m_converter =
            MonoResampler::create(input.sampleRate, input.channels, MonoResampler::Output::int16);
        qCInfo(lcPCMStream,
               "PCMStream: built converter from sampleRate=%d channels=%d → 16 "
               "kHz Int16 mono%s",
               input.sampleRate, input.channels, m_converter ? "" : " (failed)");
    }
    if (!m_converter)
        return;
    const int count = m_converter->convert(input);
    if (count <= 0)
        return;
    // The QByteArray copies the samples, since the converter reuses its buffer: 160 samples become
    // 320 bytes.
    m_handler(QByteArray(static_cast<const char*>(m_converter->data()),
                         static_cast<qsizetype>(count) * qsizetype(sizeof(std::int16_t))));
}
