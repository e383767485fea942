/*
 * Scripts a speech recognizer whose callers may run on other threads. The factory and the
 * recognizers it makes share one state block: the test writes results, errors and gates into it,
 * and the recognizers read those and write back counts and the last arguments. One mutex guards
 * all of it, and one condition variable wakes callers waiting at either gate. Settings are read
 * after the gate opens, so a test can still change the outcome of a call it holds.
 */
#include "fakes/FakeWhisperRecognizer.h"

#include <condition_variable>
#include <mutex>

// Owned jointly by the factory and each recognizer, so a recognizer that outlives the factory
// still has valid state.
struct FakeWhisperRecognizerFactory::Shared {
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<QString> segments{QStringLiteral("hello world")};
    QString createError;
    QString transcribeError;
    bool holdCreation = false;
    bool holdTranscription = false;
    QStringList createdFrom;
    int creationsStarted = 0;
    int transcriptionsStarted = 0;
    int liveRecognizers = 0;
    std::optional<WhisperDecodingOptions> lastOptions;
    std::size_t lastSampleCount = 0;

    // The wait releases the mutex, so the test can read counts and open the gate meanwhile. The
    // flag comes by reference because it must be read afresh at each wake-up; a copy would never
    // change.
    void waitWhile(std::unique_lock<std::mutex>& lock, const bool& hold) {
        changed.wait(lock, [&hold] { return !hold; });
    }
};

namespace {

class FakeWhisperRecognizer : public WhisperRecognizer {
public:
    explicit FakeWhisperRecognizer(std::shared_ptr<FakeWhisperRecognizerFactory::Shared> shared)
        : m_shared(std::move(shared)) {
        const std::lock_guard lock(m_shared->mutex);
        ++m_shared->liveRecognizers;
    }
    ~FakeWhisperRecognizer() override {
        const std::lock_guard lock(m_shared->mutex);
        --m_shared->liveRecognizers;
    }

    Result transcribe(const std::vector<float>& samples, const WhisperDecodingOptions& options,
                      const CancellationToken& cancel) override {
        std::unique_lock lock(m_shared->mutex);
        // Counted before the gate, so a test can wait for this number to rise and know the call
        // has begun.
        ++m_shared->transcriptionsStarted;
        m_shared->lastOptions = options;
        m_shared->lastSampleCount = samples.size();
        m_shared->waitWhile(lock, m_shared->holdTranscription);
        // Checked once the gate is open: cancelling a held call does not wake it, and cancellation
        // wins over a scripted error.
        if (cancel.isCancelled())
            return {std::nullopt, WhisperRecognizerError::cancelled, {}};
        if (!m_shared->transcribeError.isEmpty())
            return {std::nullopt, WhisperRecognizerError::decodeFailed, m_shared->transcribeError};
        // Reports the requested language as the detected one, or "en" when none was requested.
        return {WhisperTranscription{m_shared->segments,
                                     options.language.value_or(QStringLiteral("en"))},
                std::nullopt,
                {}};
    }

private:
    std::shared_ptr<FakeWhisperRecognizerFactory::Shared> m_shared;
};

} // namespace

FakeWhisperRecognizerFactory::FakeWhisperRecognizerFactory()
    : m_shared(std::make_shared<Shared>()) {}

FakeWhisperRecognizerFactory::~FakeWhisperRecognizerFactory() {
    // Opens both gates, or a transcription still held would block its thread for good with nobody
    // left to release it.
    holdCreation(false);
    holdTranscription(false);
}

WhisperRecognizerFactory::Created FakeWhisperRecognizerFactory::create(const QString& path) {
    std::unique_lock lock(m_shared->mutex);
    ++m_shared->creationsStarted;
    m_shared->waitWhile(lock, m_shared->holdCreation);
    // Recorded after the gate: a held creation already shows in creationsStarted() but not yet
    // here. A creation that then fails is listed too.
    m_shared->createdFrom.append(path);
    if (!m_shared->createError.isEmpty())
        return {nullptr, m_shared->createError};
    // The recognizer's constructor locks the same mutex, which is not recursive, so keeping it
    // here would deadlock.
    lock.unlock();
    return {std::make_unique<FakeWhisperRecognizer>(m_shared), {}};
}

void FakeWhisperRecognizerFactory::setSegments(const std::vector<QString>& segments) {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->segments = segments;
}

void FakeWhisperRecognizerFactory::setCreateError(const QString& error) {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->createError = error;
}

void FakeWhisperRecognizerFactory::setTranscribeError(const QString& error) {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->transcribeError = error;
}

void FakeWhisperRecognizerFactory::holdCreation(bool hold) {
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->holdCreation = hold;
    }
    // Both gates wait on one condition variable, so all waiters are woken and each checks its own
    // flag; waking just one could pick a thread held at the other gate.
    m_shared->changed.notify_all();
}

void FakeWhisperRecognizerFactory::holdTranscription(bool hold) {
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->holdTranscription = hold;
    }
    m_shared->changed.notify_all();
}

QStringList FakeWhisperRecognizerFactory::createdFrom() const {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->createdFrom;
}

int FakeWhisperRecognizerFactory::creationsStarted() const {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->creationsStarted;
}

int FakeWhisperRecognizerFactory::transcriptionsStarted() const {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->transcriptionsStarted;
}

int FakeWhisperRecognizerFactory::liveRecognizers() const {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->liveRecognizers;
}

std::optional<WhisperDecodingOptions> FakeWhisperRecognizerFactory::lastOptions() const {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->lastOptions;
}

std::size_t FakeWhisperRecognizerFactory::lastSampleCount() const {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->lastSampleCount;
}
