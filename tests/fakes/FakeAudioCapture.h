#pragma once

#include "audio/AudioCapture.h"
#include "core/SignalWait.h"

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
    int starts = 0;
    int stops = 0;
    int cancels = 0;
    int held = 0;      // starts and stops waiting for release()
    int heldStops = 0; // of them, stops
    QStringList handedOut;

    QCoro::Task<RecordingResult> start(std::optional<QString>) override {
        ++starts;
        if (holdStart) {
            QCoro::Task<> waiting = waitForRelease();
            co_await waiting;
        }
        if (startFailure)
            co_return RecordingResult{{}, startFailure};
        recording = true;
        co_return RecordingResult{};
    }

    QCoro::Task<RecordingResult> stop() override {
        ++stops;
        if (!recording)
            co_return RecordingResult{{}, RecordingFailure{RecordingError::notRecording, {}}};
        if (holdStop) {
            ++heldStops;
            QCoro::Task<> waiting = waitForRelease();
            co_await waiting;
            --heldStops;
        }
        recording = false;
        if (m_stopsHandedOver > 0) {
            --m_stopsHandedOver;
            co_return RecordingResult{{}, RecordingFailure{RecordingError::cancelled, {}}};
        }
        if (stopFailure && !stopKeepsFile)
            co_return RecordingResult{{}, stopFailure};
        const QString path = handOut();
        co_return RecordingResult{path, stopFailure};
    }

    // The held stops hand their files over now; released later, they give nothing.
    QStringList finishStopsNow() override {
        QStringList finished;
        for (int i = m_stopsHandedOver; i < heldStops; ++i)
            finished.append(handOut());
        m_stopsHandedOver = heldStops;
        return finished;
    }

    void cancel() override {
        ++cancels;
        recording = false;
    }

    // Lets the held starts and stops go on, on the next turn of the event loop.
    void release() {
        if (held > 0 && !m_releasing) {
            m_releasing = true;
            emit released();
        }
    }

signals:
    void released();

private:
    // A fresh copy of the source file, as a finished recording.
    QString handOut() {
        const QString path = QDir::temp().filePath(
            QStringLiteral("mrv-%1.wav").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
        QFile::copy(sourceFile, path);
        handedOut.append(path);
        return path;
    }

    QCoro::Task<> waitForRelease() {
        ++held;
        SignalWait letGo(this, &FakeAudioCapture::released);
        co_await letGo;
        if (--held == 0)
            m_releasing = false;
    }

    bool m_releasing = false;
    int m_stopsHandedOver = 0;
};
