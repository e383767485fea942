#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <variant>

// The parameters of the Indic engine's mel-spectrogram front end, stored as one JSON object
// with snake_case member names ("n_fft", "hop_length", ...). Decoding needs all twelve members,
// each of its JSON type (integers as whole numbers, never Booleans; floats as numbers a float
// can hold); members of other names are ignored. Encoding writes all twelve.
struct PreprocessorConfig {
    qint64 nFft = 0;
    qint64 hopLength = 0;
    qint64 winLength = 0;
    qint64 nMels = 0;
    qint64 nFftBins = 0;
    qint64 sampleRate = 0;
    float preemphasis = 0.0f;
    qint64 reflectPad = 0;
    float logEpsilon = 0.0f;
    float stdEpsilon = 0.0f;
    QList<float> window;
    QList<QList<float>> melFilterbank;

    bool operator==(const PreprocessorConfig&) const = default;

    // The configuration, or why the document is refused, naming the member at fault.
    static std::variant<PreprocessorConfig, QString> decode(const QByteArray& json);
    [[nodiscard]] QByteArray encode() const;
};
