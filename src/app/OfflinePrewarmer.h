#pragma once

#include "transcription/LanguageEngineRouter.h"

#include <QObject>

#include <functional>

class AppSettings;
class LocalWhisperService;

// Loads the installed Whisper model that the next offline dictation will need, so that its
// first dictation does not wait for the load. Follows the processing mode and the preferred
// language: a burst of changes prewarms once, with the values in force when it runs.
// Never downloads a model. GUI thread only.
class OfflinePrewarmer : public QObject {
    Q_OBJECT
public:
    using Engine = std::function<LocalWhisperService&()>;

    OfflinePrewarmer(AppSettings& settings, Engine engine,
                     LanguageEngineRouter::InstalledCheck isInstalled, QObject* parent = nullptr);

    // Starts loading the model when offline mode is chosen, the language needs a Whisper model,
    // that model is installed and not already the loaded one; returns at once.
    void prewarmIfNeeded();

private:
    void scheduleAfterChange();

    AppSettings& m_settings;
    Engine m_engine;
    LanguageEngineRouter::InstalledCheck m_isInstalled;
    bool m_scheduled = false;
};
