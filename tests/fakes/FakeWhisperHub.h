#pragma once

#include "transcription/WhisperKitModel.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>

// A loopback HTTP server laid out like the model hub's Whisper repository: files are served at
// "/ggerganov/whisper.cpp/resolve/main/<name>", each with a behaviour of its own.
class FakeWhisperHub {
public:
    enum class Behaviour {
        Serve,     // 200 with the file
        Redirect,  // 302 to "/cdn/<name>", as the hub hands out its storage
        WrongHash, // the right size, one byte changed
        Truncated, // announces the full size, sends half and closes the connection
        NotFound,  // 404
        Slow,      // the file in small pieces with pauses between them
        Oversized, // the file followed by extra bytes
    };

    FakeWhisperHub();
    ~FakeWhisperHub();
    FakeWhisperHub(const FakeWhisperHub&) = delete;
    FakeWhisperHub& operator=(const FakeWhisperHub&) = delete;

    // A model file: the ggml magic followed by pseudo-random bytes from the seed.
    static QByteArray generateModel(qint64 size, quint32 seed);
    // The pinned description of content served under the name.
    static WhisperModelFile describe(const QString& name, const QByteArray& content);

    void addFile(const QString& name, const QByteArray& content, Behaviour behaviour);
    [[nodiscard]] QUrl baseUrl() const; // what the download client takes as hub address
    [[nodiscard]] int requestCount(const QString& name) const;

    struct State;

private:
    std::unique_ptr<State> m_state;
};
