/*
 * Prepares the Whisper model for offline dictation ahead of its use. Either settings signal leads
 * to scheduleAfterChange(), which queues one prewarmIfNeeded(); that reads the settings afresh,
 * asks the router for the engine and starts load() without waiting. Construction only connects the
 * signals, so values already in force need a direct call to prewarmIfNeeded().
 */
#include "app/OfflinePrewarmer.h"

#include "app/AppSettings.h"
#include "transcription/LocalWhisperService.h"

#include <QCoro/QCoroTask>

namespace {

QCoro::Task<> load(LocalWhisperService& engine, WhisperKitModel model) {
    // A failed load shows in the engine's own state; nothing else reports it.
    QCoro::Task<std::optional<LocalWhisperFailure>> loading = engine.ensureLoaded(model);
    co_await loading;
}

} // namespace

// An empty check is replaced by the model's own isInstalled(), so m_isInstalled can be called
// untested. `engine` has no such fallback and must be callable.
OfflinePrewarmer::OfflinePrewarmer(AppSettings& settings, Engine engine,
                                   LanguageEngineRouter::InstalledCheck isInstalled,
                                   QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_engine(std::move(engine))
    , m_isInstalled(isInstalled ? std::move(isInstalled)
                                : [](WhisperKitModel model) { return model.isInstalled(); }) {
    connect(&m_settings, &AppSettings::processingModeChanged, this,
            &OfflinePrewarmer::scheduleAfterChange);
    connect(&m_settings, &AppSettings::preferredLanguageChanged, this,
            &OfflinePrewarmer::scheduleAfterChange);
}

void OfflinePrewarmer::scheduleAfterChange() {
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work, so a change made during it queues another run.
            m_scheduled = false;
            prewarmIfNeeded();
        },
        Qt::QueuedConnection);
}

void OfflinePrewarmer::prewarmIfNeeded() {
    if (m_settings.processingMode() != ProcessingMode::offline)
        return;
    const RequiredEngine required =
        LanguageEngineRouter::required(m_settings.preferredLanguage(), m_isInstalled);
    const std::optional<WhisperKitModel> model = required.whisperModel();
    // Tested here because ensureLoaded() is also how ModelDownloadRun fetches a missing model.
    if (!model || !m_isInstalled(*model))
        return;
    LocalWhisperService& engine = m_engine();
    if (engine.loadedModel() == model)
        return;
    load(engine, *model);
}
