/*
 * Loads a Whisper model and transcribes audio files with it. ensureLoaded() passes through m_loads
 * to performLoad(), which fetches the model file, creates the recognizer on a worker pool and
 * publishes it in m_pipe. transcribe() uses whatever m_pipe holds and never loads by itself, so a
 * load must have succeeded before. Pool jobs work on their own copies and shared pointers; the
 * service's members are changed outside them, in the coroutines and setters.
 */
#include "transcription/LocalWhisperService.h"

#include "audio/AudioFileDecoder.h"
#include "core/OffThread.h"
#include "core/WorkPools.h"
#include "transcription/WhisperModelDownloader.h"
#include "whisper/GgmlWhisperRecognizerFactory.h"

#include <QCoro/QCoroFuture>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <mutex>

Q_LOGGING_CATEGORY(lcLocalWhisper, "com.murvane.mac.LocalWhisper")

// A loaded recognizer. Transcriptions share it; the mutex lets one use it at a time.
struct LocalWhisperService::Loaded {
    std::unique_ptr<WhisperRecognizer> recognizer;
    std::mutex inUse;
};

namespace {

// What the creation job hands back. On failure loaded is null, and error may be empty too.
struct Created {
    std::shared_ptr<LocalWhisperService::Loaded> loaded;
    QString error;
};

// What a transcription job gives back to the GUI thread.
struct TranscribeOutcome {
    // Empty text with neither error nor cancelled set is a normal outcome, which transcribe()
    // reports as noSpeech.
    QString text; // joined and trimmed
    std::optional<QString> error;
    bool cancelled = false;
};

// Needs result.error to be set, because it is dereferenced when there is no detail. The
// recognizer's own detail wins over the fixed texts.
QString recognizerErrorText(const WhisperRecognizer::Result& result) {
    if (!result.errorDetail.isEmpty())
        return result.errorDetail;
    switch (*result.error) {
    case WhisperRecognizerError::invalidModel:
        return QStringLiteral("The model file is not a valid Whisper model.");
    case WhisperRecognizerError::decodeFailed:
        return QStringLiteral("Decoding the audio failed.");
    case WhisperRecognizerError::cancelled:
        return QStringLiteral("Transcription was cancelled.");
    }
    return {};
}

QString decoderErrorText(const AudioFileDecoder::Failure& failure) {
    QString text = AudioFileDecoder::message(failure.error);
    if (!failure.detail.isEmpty())
        text += QStringLiteral(" (") + failure.detail + QLatin1Char(')');
    return text;
}

// The texts of all windows, one space between neighbours, trimmed at both ends only.
QString joinSegments(const std::vector<QString>& segments) {
    // Spaces inside the windows' texts stay: " Hello" and " world" become "Hello  world", with two
    // spaces.
    return QStringList(segments.cbegin(), segments.cend()).join(QLatin1Char(' ')).trimmed();
}

// Runs on a pool thread and so takes everything it needs as arguments.
TranscribeOutcome transcribeFile(LocalWhisperService::Loaded& loaded, const QString& path,
                                 const WhisperDecodingOptions& options,
                                 const CancellationToken& cancel) {
    QElapsedTimer decoding;
    decoding.start();
    const AudioFileDecoder::Decoded audio = AudioFileDecoder::decodeMono16k(path, cancel);
    if (audio.failure) {
        if (audio.failure->error == AudioFileDecoder::Error::cancelled)
            return {{}, std::nullopt, true};
        return {{}, decoderErrorText(*audio.failure), false};
    }
    // At 16 kHz mono, 16 samples make one millisecond: 48000 samples are 3000 ms.
    qCInfo(lcLocalWhisper, "Decoded %lld ms of audio in %lld ms",
           static_cast<long long>(audio.samples.size() / 16), decoding.elapsed());
    // Taken only after decoding, so several files can be decoded at once while recognition with
    // the shared recognizer goes one by one.
    const std::lock_guard lock(loaded.inUse);
    const WhisperRecognizer::Result result =
        loaded.recognizer->transcribe(audio.samples, options, cancel);
    if (result.error) {
        if (*result.error == WhisperRecognizerError::cancelled)
            return {{}, std::nullopt, true};
        return {{}, recognizerErrorText(result), false};
    }
    if (!result.transcription)
        return {};
    return {joinSegments(result.transcription->segments), std::nullopt, false};
}

TranscriptionResult failure(TranscriptionFailure::Kind kind, const QString& message) {
    return {std::nullopt, TranscriptionFailure{kind, message}};
}

} // namespace

std::unique_ptr<LocalWhisperService> LocalWhisperService::createDefault() {
    return std::make_unique<LocalWhisperService>(std::make_shared<WhisperModelDownloader>(),
                                                 std::make_shared<GgmlWhisperRecognizerFactory>());
}

LocalWhisperService::LocalWhisperService(std::shared_ptr<WhisperModelSource> models,
                                         std::shared_ptr<WhisperRecognizerFactory> recognizers,
                                         QObject* parent)
    : QObject(parent)
    , m_models(std::move(models))
    , m_recognizers(std::move(recognizers)) {}

QCoro::Task<std::optional<LocalWhisperFailure>>
LocalWhisperService::ensureLoaded(WhisperKitModel model) {
    // Fast path without a state change when this model is already in place.
    if (m_loadedModel == model && m_pipe)
        co_return std::nullopt;
    if (m_loads.isRunning(model))
        qCInfo(lcLocalWhisper, "ensureLoaded: %s already downloading/loading — joining it",
               qUtf8Printable(model.rawValue()));
    // The lambda holds a QPointer and not this, because the service may be gone by the time the
    // load starts.
    QPointer<LocalWhisperService> self(this);
    // GCC 12 destroys temporaries inside a co_await expression twice: every awaited call below
    // is built in a statement of its own and awaited by name.
    auto load = m_loads.run(model, [self, model] { return startLoad(self, model); });
    co_return co_await load;
}

QCoro::Task<LocalWhisperService::LoadOutcome>
LocalWhisperService::startLoad(QPointer<LocalWhisperService> self, WhisperKitModel model) {
    if (!self)
        co_return std::nullopt;
    co_return co_await self->performLoad(model);
}

QCoro::Task<LocalWhisperService::LoadOutcome>
LocalWhisperService::performLoad(WhisperKitModel model) {
    const QString name = model.rawValue();
    // Checked again because a load may have finished between the request and the start of this
    // one.
    if (m_loadedModel == model && m_pipe) {
        qCInfo(lcLocalWhisper, "ensureLoaded: %s already loaded, returning", qUtf8Printable(name));
        co_return std::nullopt;
    }
    // The old model is let go before the new one is fetched, so the service does not hold both. A
    // failed switch therefore does not bring the old one back. m_pipe is cleared first, so
    // listeners to loadedModelChanged find no stale recognizer.
    if (m_loadedModel != model) {
        m_pipe.reset();
        setLoadedModel(std::nullopt);
    }
    // Numbers this load so that applyProgress() can tell its reports from older ones: once load 3
    // has begun, a late report of load 2 is ignored.
    const quint64 load = ++m_loadCount;
    setState(LocalWhisperLoadState::downloading(0.0));
    QElapsedTimer sinceStart;
    sinceStart.start();
    qCInfo(lcLocalWhisper, "ensureLoaded[T+0ms]: starting flow for %s", qUtf8Printable(name));

    QPointer<LocalWhisperService> self(this);
    // A local copy keeps the model source alive while the coroutine is suspended, even if the
    // service is destroyed.
    const auto models = m_models;
    auto fetching = models->fetch(model, [self, load](double fraction) {
        // Applied later, as its own event, like a report from another thread would be.
        QMetaObject::invokeMethod(
            self.data(),
            [self, load, fraction] {
                if (self)
                    self->applyProgress(load, fraction);
            },
            Qt::QueuedConnection);
    });
    const WhisperModelSource::Fetched fetched = co_await fetching;
    // The service may have been destroyed during the wait, so no member may be touched before this
    // check. The same holds after the recognizer is created. The load then ends without an error.
    if (!self)
        co_return std::nullopt;
    // An empty path is how a failed fetch shows; its error text becomes the failure message.
    if (fetched.modelFilePath.isEmpty())
        co_return failLoad(sinceStart.elapsed(), fetched.error);

    const qint64 fetchedMs = sinceStart.elapsed();
    qCInfo(lcLocalWhisper, "ensureLoaded[T+%lldms]: download/cache step complete. folder=%s",
           fetchedMs, qUtf8Printable(fetched.modelFilePath));
    setState(LocalWhisperLoadState::loading());
    qCInfo(lcLocalWhisper, "ensureLoaded[T+%lldms]: state→.loading, creating the recognizer",
           fetchedMs);

    // Started before the job is queued, so the logged time includes any wait for a pool thread.
    QElapsedTimer creation;
    creation.start();
    const auto recognizers = m_recognizers;
    const QString path = fetched.modelFilePath;
    // The job captures the factory and the path by value, not the service, and can finish after
    // the service is gone.
    const QFuture<Created> creating =
        OffThread::runOnPool(WorkPools::longJobs(), [recognizers, path] {
            WhisperRecognizerFactory::Created result = recognizers->create(path);
            if (!result.recognizer)
                return Created{nullptr, result.error};
            auto loaded = std::make_shared<Loaded>();
            loaded->recognizer = std::move(result.recognizer);
            return Created{std::move(loaded), {}};
        });
    const Created created = co_await creating;
    if (!self)
        co_return std::nullopt;
    qCInfo(lcLocalWhisper, "ensureLoaded[T+%lldms]: recognizer creation took %lldms",
           sinceStart.elapsed(), creation.elapsed());
    if (!created.loaded) {
        co_return failLoad(sinceStart.elapsed(),
                           created.error.isEmpty()
                               ? QStringLiteral("The model file is not a valid Whisper model.")
                               : created.error);
    }

    // The recognizer is set before either signal goes out, so a listener that reacts to
    // loadedModelChanged or stateChanged can call transcribe() at once.
    m_pipe = created.loaded;
    setLoadedModel(model);
    setState(LocalWhisperLoadState::ready());
    qCInfo(lcLocalWhisper, "ensureLoaded[T+%lldms]: state→.ready, model fully loaded",
           sinceStart.elapsed());
    co_return std::nullopt;
}

// Publishes the failed state, logs it and returns the same description as the load's outcome, so
// the state and the caller's result agree.
LocalWhisperService::LoadOutcome LocalWhisperService::failLoad(qint64 elapsedMs,
                                                               const QString& description) {
    setState(LocalWhisperLoadState::failed(description));
    qCCritical(lcLocalWhisper, "ensureLoaded[T+%lldms]: failed → %s", elapsedMs,
               qUtf8Printable(description));
    return LocalWhisperFailure{LocalWhisperError::loadFailed, description};
}

void LocalWhisperService::applyProgress(quint64 load, double fraction) {
    // A report that arrives after its download step ended (or for an earlier load) is dropped,
    // so the state never goes back from loading to downloading.
    if (load != m_loadCount || m_state.kind() != LocalWhisperLoadState::Kind::downloading)
        return;
    setState(LocalWhisperLoadState::downloading(fraction));
}

// The parameters are taken by value because they must outlive the suspension; references could
// dangle.
QCoro::Task<TranscriptionResult> LocalWhisperService::transcribe(QString audioFilePath,
                                                                 std::optional<QString> language,
                                                                 CancellationToken cancel) {
    if (!m_pipe) {
        co_return failure(TranscriptionFailure::Kind::failed,
                          LocalWhisperFailure{LocalWhisperError::modelNotReady, {}}.message());
    }
    WhisperDecodingOptions options;
    options.language = language;

    QElapsedTimer elapsed;
    elapsed.start();
    // This reference of its own keeps the recognizer alive if a model switch resets m_pipe during
    // the run.
    const std::shared_ptr<Loaded> pipe = m_pipe;
    const QFuture<TranscribeOutcome> transcribing =
        OffThread::runOnPool(WorkPools::longJobs(), [pipe, audioFilePath, options, cancel] {
            return transcribeFile(*pipe, audioFilePath, options, cancel);
        });
    // Nothing after this wait touches a member, which is why no check for a destroyed service
    // follows. Keep it so, or add a QPointer as performLoad() does.
    const TranscribeOutcome outcome = co_await transcribing;
    // The token is asked again since a cancel may arrive after the job has finished; it then wins
    // over a finished text or an error.
    if (outcome.cancelled || cancel.isCancelled()) {
        co_return failure(TranscriptionFailure::Kind::cancelled,
                          QStringLiteral("Transcription was cancelled."));
    }
    if (outcome.error) {
        co_return failure(
            TranscriptionFailure::Kind::failed,
            LocalWhisperFailure{LocalWhisperError::transcribeFailed, *outcome.error}.message());
    }
    qCInfo(lcLocalWhisper, "Local transcribe elapsedMs=%lld chars=%lld", elapsed.elapsed(),
           static_cast<long long>(outcome.text.size()));
    // The text was trimmed in the job, so a transcript of nothing but spaces counts as empty too.
    if (outcome.text.isEmpty()) {
        co_return failure(TranscriptionFailure::Kind::noSpeech,
                          LocalWhisperFailure{LocalWhisperError::empty, {}}.message());
    }
    co_return TranscriptionResult{outcome.text, std::nullopt};
}

// An equal state emits nothing, so repeated progress values cause no extra signals. The member is
// set before the signal, so listeners read the new state.
void LocalWhisperService::setState(const LocalWhisperLoadState& state) {
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void LocalWhisperService::setLoadedModel(std::optional<WhisperKitModel> model) {
    if (m_loadedModel == model)
        return;
    // Set before the signal for the same reason as in setState().
    m_loadedModel = model;
    emit loadedModelChanged();
}
