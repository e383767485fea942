#include "audio/AudioLevels.h"

#include <QLoggingCategory>

// Every level at debug level, off unless a logging rule turns it on (for timing the waveform).
Q_LOGGING_CATEGORY(lcAudioLevels, "com.murvane.mac.AudioLevels", QtInfoMsg)

AudioLevels::AudioLevels(QObject* parent)
    : QObject(parent)
    , m_samples(silence()) {}

AudioLevels& AudioLevels::shared() {
    static AudioLevels instance;
    return instance;
}

QList<float> AudioLevels::silence() {
    return QList<float>(capacity, 0.0f);
}

void AudioLevels::setSamples(const QList<float>& samples) {
    if (samples == m_samples)
        return;
    m_samples = samples;
    emit samplesChanged();
}

void AudioLevels::push(float level) {
    const float clamped = level >= 0.0f ? (level > 1.0f ? 1.0f : level) : 0.0f; // NaN fails >= 0
    qCDebug(lcAudioLevels, "level %.3f", static_cast<double>(clamped));
    m_samples.append(clamped);
    if (m_samples.size() > capacity)
        m_samples.remove(0, m_samples.size() - capacity);
    emit samplesChanged();
}
