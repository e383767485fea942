/*
 * Synthesises a decaying sine tone on first use and plays it on the default output. The samples
 * are shared between calls, while a play() that finds a usable device creates its own sink and
 * buffer, which delete themselves when playback ends.
 */
#include "platform/CompletionSound.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QtEndian>

#include <cmath>
#include <numbers>

namespace {

constexpr int sampleRate = 44100;

// 16-bit mono little-endian PCM.
QByteArray samples() {
    constexpr double duration = 0.12; // seconds
    constexpr double pitch = 2200;    // Hz
    constexpr double volume = 0.35;
    // 0.12 s at 44100 Hz gives 5292 samples, or 10584 bytes.
    const int count = static_cast<int>(duration * sampleRate);
    QByteArray pcm(count * 2, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        // Falls to about 37% after 25 ms and below 1% at the end, so the cut-off is faint.
        const double envelope = std::exp(-t * 40.0);
        const double value = volume * envelope * std::sin(2 * std::numbers::pi * pitch * t);
        // The peak stays under 0.35 × 32767, about 11468, well inside the qint16 range.
        qToLittleEndian(static_cast<qint16>(value * 32767), pcm.data() + i * 2);
    }
    return pcm;
}

} // namespace

namespace CompletionSound {

void play() {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return;
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return;
    static const QByteArray pcm = samples();
    auto* sink = new QAudioSink(device, format);
    // The buffer must outlive playback, so the sink owns it.
    auto* buffer = new QBuffer(sink);
    buffer->setData(pcm);
    buffer->open(QIODevice::ReadOnly);
    QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
        // Idle means the buffer has run out. The sink is deleted later, not here, because this
        // runs inside its own signal; a second pass caused by stop() does no harm.
        if (state == QAudio::IdleState || state == QAudio::StoppedState) {
            sink->stop();
            sink->deleteLater();
        }
    });
    sink->start(buffer);
}

} // namespace CompletionSound
