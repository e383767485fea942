#pragma once

#include "audio/AudioCapture.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QUuid>

// Microphone capture without a microphone: a stop hands out a fresh copy of `sourceFile` as the
// recording. Starts and stops can be held until release(), and fail as scripted.
class FakeAudioCapture : public QObject, public AudioCapture {
    Q_OBJECT
public:
    QString sourceFile;
    std::optional<RecordingFailure> startFailure;
    std::optional<RecordingFailure> stopFailure;
    bool stopKeepsFile = false; // a scripted stop failure still hands out the file
    bool holdStart = false;
    bool holdStop = false;
    bool recording = false;
    int cancels = 0;
    QStringList handedOut;

    QCoro::Task<RecordingResult> start(std::optional<QString>) override {
        if (holdStart)
            co_await qCoro(this, &FakeAudioCapture::released);
        if (startFailure)
            co_return RecordingResult{{}, startFailure};
        recording = true;
        co_return RecordingResult{};
    }

    QCoro::Task<RecordingResult> stop() override {
        if (!recording)
            co_return RecordingResult{{}, RecordingFailure{RecordingError::notRecording, {}}};
        if (holdStop)
            co_await qCoro(this, &FakeAudioCapture::released);
        recording = false;
        if (stopFailure && !stopKeepsFile)
            co_return RecordingResult{{}, stopFailure};
        const QString path = QDir::temp().filePath(
            QStringLiteral("mrv-%1.wav").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
        QFile::copy(sourceFile, path);
        handedOut.append(path);
        co_return RecordingResult{path, stopFailure};
    }

    void cancel() override {
        ++cancels;
        recording = false;
    }

    void release() { emit released(); }

signals:
    void released();
};
