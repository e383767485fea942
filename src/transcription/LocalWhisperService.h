#pragma once

#include "transcription/LocalWhisperError.h"
#include "transcription/LocalWhisperLoadState.h"
#include "transcription/SingleFlight.h"
#include "transcription/TranscriptionEngine.h"
#include "transcription/WhisperKitModel.h"
#include "transcription/WhisperModelSource.h"
#include "whisper/WhisperRecognizer.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

// The on-device Whisper engine: fetches, loads and runs one model variant at a time and publishes
// the progress of the current load. Loads never run twice at once: callers for the same variant
// share one load, a load of another variant waits for the running one and then replaces it.
// Lives on the GUI thread; model loading and transcription run on the thread pool. The
// application keeps a single instance.
class LocalWhisperService : public QObject, public TranscriptionEngine {
    Q_OBJECT
public:
    LocalWhisperService(std::shared_ptr<WhisperModelSource> models,
                        std::shared_ptr<WhisperRecognizerFactory> recognizers,
                        QObject* parent = nullptr);
    // The application's service: models from the public model hub, the ggml engine.
    static std::unique_ptr<LocalWhisperService> createDefault();

    [[nodiscard]] const LocalWhisperLoadState& state() const { return m_state; }
    [[nodiscard]] std::optional<WhisperKitModel> loadedModel() const { return m_loadedModel; }

    // Ends once the variant's recognizer is loaded (fetching its file when needed); nothing on
    // success, else loadFailed with the cause, also to every caller that joined the load.
    QCoro::Task<std::optional<LocalWhisperFailure>> ensureLoaded(WhisperKitModel model);

    // Transcribes with the loaded recognizer. Fails with modelNotReady, transcribeFailed or
    // empty (kind NoSpeech); a transcription keeps its recognizer even if another variant is
    // loaded meanwhile.
    QCoro::Task<TranscriptionResult> transcribe(QString audioFilePath,
                                                std::optional<QString> language,
                                                CancellationToken cancel) override;

    // A loaded recognizer with the lock that keeps its use to one thread at a time.
    struct Loaded;

signals:
    void stateChanged();
    void loadedModelChanged();

private:
    using LoadOutcome = std::optional<LocalWhisperFailure>;

    static QCoro::Task<LoadOutcome> startLoad(QPointer<LocalWhisperService> self,
                                              WhisperKitModel model);
    QCoro::Task<LoadOutcome> performLoad(WhisperKitModel model);
    LoadOutcome failLoad(qint64 elapsedMs, const QString& description);
    void applyProgress(quint64 load, double fraction);
    void setState(const LocalWhisperLoadState& state);
    void setLoadedModel(std::optional<WhisperKitModel> model);

    std::shared_ptr<WhisperModelSource> m_models;
    std::shared_ptr<WhisperRecognizerFactory> m_recognizers;
    LocalWhisperLoadState m_state;
    std::optional<WhisperKitModel> m_loadedModel;
    std::shared_ptr<Loaded> m_pipe;
    SingleFlight<WhisperKitModel, LoadOutcome> m_loads;
    quint64 m_loadCount = 0; // numbers each load, so reports of an earlier one are dropped
};
