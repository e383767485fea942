#pragma once

#include "app/AccountAccess.h"
#include "app/ActivityPill.h"
#include "app/AppPhase.h"
#include "app/CurrentTask.h"
#include "app/EscCancelMonitors.h"
#include "app/FormatRunner.h"
#include "app/HotkeyHandlers.h"
#include "app/InFlightReconciler.h"
#include "audio/AudioFileProbe.h"
#include "core/CancellationToken.h"
#include "stores/StoredRecording.h"
#include "transcription/LanguageEngineRouter.h"
#include "transcription/MRVCloudTranscriptionEngine.h"
#include "transcription/TranscriptionEngine.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class AudioCapture;
class LocalWhisperService;
class MurvaneAPI;
class MicrophonePermission;
class OfflinePrewarmer;
class PasteFallbackAlert;
class PasteListener;
class EscHotkey;
class FormatHistoryStore;
class GlobalShortcuts;
class HotkeyGrabber;
class HotkeyManager;
class RecordingActivityPresenter;
class RecordingsStore;

// The on-device engines of the offline route; each left empty is the application's own.
struct OfflineEngines {
    LocalWhisperService* whisper = nullptr; // one of the coordinator's own
    TranscriptionEngine* indic = nullptr;   // IndicConformerService::shared()
    std::function<bool()> indicInstalled;   // IndicModelInstaller::shared().isInstalled()
    LanguageEngineRouter::InstalledCheck whisperInstalled; // WhisperKitModel::isInstalled
};

// The desktop parts the coordinator works through; each left empty is the session's own.
struct CoordinatorPlatform {
    OneShotTimers* timers = nullptr;        // OneShotTimers::system()
    HotkeyGrabber* escapeGrabber = nullptr; // HotkeyGrabber::system(), for the Escape hot key
    GlobalShortcuts* shortcuts = nullptr;   // GlobalShortcuts::shared()
    EscCancelMonitors::MakeKeyMonitor makeKeyMonitor; // KeyMonitor::create
    FormatRunServices formats;       // also the service, keys and front application of dictations
    AudioCapture* capture = nullptr; // a RecordingService of the coordinator's own
    // The permission the coordinator's own capture asks; a SystemMicrophonePermission of the
    // coordinator's own when empty.
    MicrophonePermission* microphone = nullptr;
    PasteListener* pasteListener = nullptr; // PasteListener::shared()
    // How often a note that the service processes in the background is asked after.
    std::chrono::milliseconds notePollInterval{5000};
    // Plays the completion sound; empty: the bundled sound.
    std::function<void()> playCompletionSound;
    // Explains a paste that could not be sent; none: the text is only copied.
    PasteFallbackAlert* pasteFallbackAlert = nullptr;
    OfflineEngines offline;
};

// The one controller of dictations and format runs: it holds the dictation's phase, drives the
// activity pill, runs the format slots and keeps everything that can later be cancelled.
// GUI thread only.
class AppCoordinator : public QObject, public HotkeyHandlers {
    Q_OBJECT
    Q_PROPERTY(int statsNavRequest READ statsNavRequest NOTIFY statsNavRequestChanged)
    Q_PROPERTY(int formatHistoryNavRequest READ formatHistoryNavRequest NOTIFY
                   formatHistoryNavRequestChanged)
    Q_PROPERTY(bool isOnboardingTryItActive READ isOnboardingTryItActive WRITE
                   setOnboardingTryItActive NOTIFY isOnboardingTryItActiveChanged)

public:
    using Phase = AppPhase;
    // How a finished transcript leaves the pipeline: pasted or copied per the settings for a
    // dictation just recorded, copied for a retried or imported recording.
    enum class DeliveryMode { automatic, clipboard };

    // The notices of a dictation.
    static const QString finishOnboardingMessage;
    static const QString signInBeforeRecordingMessage;
    static const QString signInRequiredPhaseMessage;
    static const QString cancelledPressAgainMessage;
    static const QString recordingCancelledMessage;
    static const QString failedToSaveRecordingMessage;
    static const QString finishCurrentRecordingMessage;
    static const QString signInBeforeRetryingMessage;
    static const QString signInForOnlineMessage;
    static const QString stillProcessingMessage;
    static const QString noSpeechMessage;
    static const QString cleanupSkippedMessage;
    static const QString pastedDoneMessage;
    static const QString copiedDoneMessage;
    static const QString copiedNotificationMessage;
    static const QString transcriptCopiedMessage;
    static const QString indicNotInstalledMessage;
    static const QString couldNotImportMessage;

    // "Unsupported file type .<ext>. Groq accepts: " and the supported extensions.
    static QString unsupportedFileTypeMessage(const QString& extension);
    // Why a chosen file that is not usable audio was refused, naming it.
    static QString notAudioMessage(const QString& fileName);
    static QString noAudioMessage(const QString& fileName);
    static QString notRegularFileMessage(const QString& fileName);
    // A store's file could not be written, with the system's reason ("No space left on device").
    static QString recordingsNotSavedMessage(const QString& why);
    static QString formatHistoryNotSavedMessage(const QString& why);
    static QString outOfRangeMessage(const QString& fileName);
    // What the user reads when an import is refused for that problem.
    static QString importRefusedMessage(AudioFileProbe::Problem problem, const QString& fileName);

    // The longest transcript shown whole in the "Pasted: " notification.
    static constexpr int pastedPreviewLength = 40;

    // The short upper-case tag of a language code for the pill: "en-US" gives "EN", the
    // empty code "EN".
    static QString shortLangTag(const QString& code);

    AppCoordinator(AppSettings& settings, RecordingsStore& store,
                   FormatHistoryStore& formatHistoryStore, AccountAccess account,
                   CoordinatorPlatform platform = {}, QObject* parent = nullptr);
    ~AppCoordinator() override;

    const Phase& phase() const { return m_phase; }
    // Busy: recording, uploading, transcribing or refining.
    bool isBusy() const;
    const std::optional<QString>& lastTranscript() const { return m_lastTranscript; }

    bool isOnboardingTryItActive() const { return m_isOnboardingTryItActive; }
    void setOnboardingTryItActive(bool active);

    // Raised by the menu; the transcripts window opens the page on every change.
    int statsNavRequest() const { return m_statsNavRequest; }
    void requestStatsPage();
    int formatHistoryNavRequest() const { return m_formatHistoryNavRequest; }
    void requestFormatHistoryPage();

    AppSettings& settings() const { return m_settings; }
    // The on-device Whisper service and the microphone permission that dictations use.
    LocalWhisperService& whisper();
    MicrophonePermission& microphonePermission();
    RecordingsStore& store() const { return m_store; }
    FormatHistoryStore& formatHistoryStore() const { return m_formatHistoryStore; }

    // The pill's state, which the pill window shows; the window is handed back through
    // setActivityPresenter().
    RecordingActivityState& activityState() { return m_pill.state(); }
    void setActivityPresenter(RecordingActivityPresenter* presenter);

    // One press of the dictation shortcut, by phase: start, stop, or cancel the processing.
    QCoro::Task<> toggleRecording();
    // Starts a dictation unless busy, before onboarding is complete (the try-it page aside) or
    // while nobody is signed in.
    QCoro::Task<> beginRecording();
    // Ends the capture of the dictation being recorded; nothing in any other phase.
    QCoro::Task<> endRecordingAndProcess();
    // Abandons whatever runs: the phase becomes idle and the pill shows cancelled.
    void cancelInFlight();
    // Runs a stored recording through the pipeline again, leaving the text on the clipboard;
    // its final transcript when that succeeded. Refused while busy or signed out.
    QCoro::Task<std::optional<QString>> retryStored(StoredRecording recording);
    // The recording that the error pill's Retry button runs again.
    const std::optional<StoredRecording>& retryableStored() const { return m_retryableStored; }
    // Copies an audio file chosen by the user into the store and runs it as a retry does; the
    // new recording (as stored), whether or not its run succeeded, or nothing when the file was
    // not taken.
    QCoro::Task<std::optional<StoredRecording>> importFile(QString path);

    // The application quits: a dictation whose stop is under way is finished and stored now
    // (as awaiting). Runs on QCoreApplication::aboutToQuit.
    void storeStoppedRecordingsAtQuit();

    // Starts loading the installed Whisper model that the next offline dictation needs; returns
    // at once. Also follows the processing mode and the preferred language by itself.
    void prewarmOfflineModelIfNeeded();
    // Starts finishing the signed-in user's recordings still processing on the server; returns
    // at once.
    void reconcileInFlightRecordings();

    // Enables the global shortcuts (the manager is made once) and installs the Escape monitors.
    void attachHotkeys();
    // Disables the global shortcuts; the monitors stay.
    void detachHotkeys();

    // HotkeyHandlers: each starts its operation and returns at once.
    void handleToggleHotkey() override;
    void handleStartHotkey() override;
    void handleStopHotkey() override;
    void handleFormatSlotHotkey(int slot) override;

    // The format runs: the slot shortcuts' and the format history page's.
    FormatRunner& formats() { return m_formats; }

signals:
    void phaseChanged();
    void isOnboardingTryItActiveChanged();
    void statsNavRequestChanged();
    void formatHistoryNavRequestChanged();

private:
    void setPhase(const Phase& phase);
    AudioCapture& capture();
    // Moves a file of the temporary audio into the store; once stored, nothing of it stays
    // behind. Nothing (the file left where it is) when the store could not take it.
    std::optional<StoredRecording> storeTemporaryAudio(const QString& path, RecordingSource source,
                                                       std::optional<double> duration);
    PasteListener& pasteListener();
    void enterRecordingPill();
    // A failure: the error phase, its notice and the error pill, with nothing for Retry to run
    // again (a caller that kept the recording names it afterwards).
    void reportFailure(const QString& message);
    void showErrorPill(const QString& message);
    void showCancelledPill(ActivityPill::Duration dismissAfter);
    void armEscHotkeyIfEnabled();
    void disarmEscHotkey();
    // The pipeline: processing phase and pill, one run, its failure and no-speech ends.
    void beginProcessing();
    QCoro::Task<> runProcessing(StoredRecording recording, DeliveryMode mode);
    QCoro::Task<> runPipeline(StoredRecording recording, DeliveryMode mode,
                              CancellationToken cancel);
    QCoro::Task<TranscriptionResult> transcribeOnline(StoredRecording recording,
                                                      std::optional<QString> language,
                                                      CancellationToken cancel);
    QCoro::Task<TranscriptionResult> transcribeOffline(StoredRecording recording,
                                                       std::optional<QString> language,
                                                       CancellationToken cancel);
    void noteProcessingInBackground(const QUuid& recordingID, const QString& noteId);
    void failRun(const StoredRecording& recording, const QString& message);
    void discardNoSpeech(const StoredRecording& recording, DeliveryMode mode);
    QCoro::Task<> deliver(QString text, DeliveryMode mode);
    void armPasteListenerIfClipboardMode(const QUuid& recordingID);
    MurvaneAPI& api() const;
    MRVCloudTranscriptionEngine cloudEngine() const;
    void playCompletionSound() const;
    // The Escape monitors' action: cancels while a run is busy or its error pill shows.
    bool cancelFromEscapeMonitor();

    Phase m_phase;
    std::optional<StoredRecording> m_retryableStored;
    // Moves on with every cancel, so that a capture start or stop that returns afterwards
    // knows it was abandoned.
    quint64 m_captureGeneration = 0;
    bool m_captureStarting = false;
    bool m_captureStopping = false;
    std::optional<QString> m_lastTranscript;
    bool m_isOnboardingTryItActive = false;
    bool m_pasteFallbackExplained = false;
    int m_statsNavRequest = 0;
    int m_formatHistoryNavRequest = 0;
    AppSettings& m_settings;
    RecordingsStore& m_store;
    FormatHistoryStore& m_formatHistoryStore;
    AccountAccess m_account;
    CoordinatorPlatform m_platform;
    std::unique_ptr<MicrophonePermission> m_ownPermission;
    std::unique_ptr<AudioCapture> m_ownCapture;
    std::unique_ptr<LocalWhisperService> m_ownWhisper;
    ActivityPill m_pill;
    FormatRunner m_formats;
    CurrentTask m_currentTask;
    HotkeyManager* m_hotkeys = nullptr;
    EscHotkey* m_escHotkey;
    EscCancelMonitors m_escMonitors;
    OfflinePrewarmer* m_prewarmer;
    InFlightReconciler m_reconciler;
};
