#pragma once

#include <QList>
#include <QObject>

// The latest microphone input levels (0..1, oldest first, at most 24), drawn by the activity
// pill as a live waveform. GUI thread only.
class AudioLevels : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<float> samples READ samples WRITE setSamples NOTIFY samplesChanged)
public:
    static constexpr int capacity = 24;

    explicit AudioLevels(QObject* parent = nullptr);
    static AudioLevels& shared();

    const QList<float>& samples() const { return m_samples; }
    void setSamples(const QList<float>& samples);
    // Clamps to [0, 1] (NaN and negatives become 0), appends, keeps the last 24.
    void push(float level);
    // 24 zeros.
    static QList<float> silence();

signals:
    void samplesChanged();

private:
    QList<float> m_samples;
};
