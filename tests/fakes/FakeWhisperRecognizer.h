#pragma once

#include "whisper/WhisperRecognizer.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// A recognizer factory whose recognizers return scripted window texts. Creation and
// transcription can be held at a gate, to look at the engine while they run. Thread-safe.
class FakeWhisperRecognizerFactory : public WhisperRecognizerFactory {
public:
    FakeWhisperRecognizerFactory();
    ~FakeWhisperRecognizerFactory() override;

    Created create(const QString& modelFilePath) override;

    void setSegments(const std::vector<QString>& segments);
    void setCreateError(const QString& error);     // empty: creation succeeds
    void setTranscribeError(const QString& error); // empty: transcription succeeds
    void holdCreation(bool hold);
    void holdTranscription(bool hold);

    [[nodiscard]] QStringList createdFrom() const; // model file paths, in order
    [[nodiscard]] int creationsStarted() const;
    [[nodiscard]] int transcriptionsStarted() const;
    [[nodiscard]] int liveRecognizers() const;
    [[nodiscard]] std::optional<WhisperDecodingOptions> lastOptions() const;
    [[nodiscard]] std::size_t lastSampleCount() const;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};
