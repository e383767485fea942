/*
 * Drives a dictation from the shortcut to the delivered text. beginRecording() starts the
 * microphone, endRecordingAndProcess() stores the audio, and runPipeline() transcribes, refines
 * and delivers it; retried and imported recordings join at the processing step. The phase tells
 * what is under way and decides which calls are accepted. Cancelling works in two ways:
 * m_captureGeneration voids a start or stop of the microphone, and the token of m_currentTask
 * stops the processing. The coordinator can be destroyed during any wait, so a QPointer is checked
 * before members are used again.
 */
#include "app/AppCoordinator.h"

#include "app/AppSettings.h"
#include "app/EscHotkey.h"
#include "app/GlobalShortcuts.h"
#include "app/HotkeyManager.h"
#include "app/OfflinePrewarmer.h"
#include "app/PasteFallbackAlert.h"
#include "audio/AudioImport.h"
#include "audio/AudioLevels.h"
#include "audio/RecordingService.h"
#include "core/OffThread.h"
#include "delivery/DeliveryCapture.h"
#include "delivery/OutputService.h"
#include "delivery/PasteListener.h"
#include "platform/CompletionSound.h"
#include "platform/HotkeyGrabber.h"
#include "platform/KeyMonitor.h"
#include "platform/KeySynthesizer.h"
#include "platform/SystemMicrophonePermission.h"
#include "platform/ToastPresenter.h"
#include "service/MurvaneAPI.h"
#include "stores/FormatHistoryStore.h"
#include "stores/RecordingsStore.h"
#include "transcription/IndicConformerService.h"
#include "transcription/IndicModelInstaller.h"
#include "transcription/LocalWhisperService.h"
#include "transcription/OnlineTranscriptionEngine.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcCoordinator, "com.murvane.mac.AppCoordinator")

using DisplayPhase = RecordingActivityState::DisplayPhase;

const QString AppCoordinator::finishOnboardingMessage =
    QStringLiteral("Finish onboarding before recording.");
const QString AppCoordinator::signInBeforeRecordingMessage =
    QStringLiteral("Sign in to Murvane before recording.");
const QString AppCoordinator::signInRequiredPhaseMessage = QStringLiteral("Sign-in required");
const QString AppCoordinator::cancelledPressAgainMessage =
    QStringLiteral("Cancelled. Press the shortcut again to record.");
const QString AppCoordinator::recordingCancelledMessage = QStringLiteral("Recording cancelled.");
const QString AppCoordinator::failedToSaveRecordingMessage =
    QStringLiteral("Failed to save recording.");
const QString AppCoordinator::finishCurrentRecordingMessage =
    QStringLiteral("Finish the current recording first.");
const QString AppCoordinator::signInBeforeRetryingMessage =
    QStringLiteral("Sign in to Murvane before retrying.");
const QString AppCoordinator::signInForOnlineMessage =
    QStringLiteral("Sign in to Murvane to use Online transcription. Open Settings \u2192 Account.");
const QString AppCoordinator::stillProcessingMessage = QStringLiteral(
    "Still processing on the server \u2014 this can take a bit for longer recordings.");
const QString AppCoordinator::noSpeechMessage =
    QStringLiteral("No speech detected \u2014 recording discarded.");
const QString AppCoordinator::cleanupSkippedMessage =
    QStringLiteral("Cleanup skipped \u2014 using raw transcript.");
const QString AppCoordinator::pastedDoneMessage = QStringLiteral("Hey, transcribed");
const QString AppCoordinator::copiedDoneMessage = QStringLiteral("Copied to clipboard");
const QString AppCoordinator::copiedNotificationMessage = QStringLiteral("Copied to clipboard.");
const QString AppCoordinator::transcriptCopiedMessage =
    QStringLiteral("Transcript copied to clipboard.");
const QString AppCoordinator::indicNotInstalledMessage =
    QStringLiteral("The Indic Conformer model isn't installed yet. Open Settings, confirm your "
                   "language, and click Download model.");

const QString AppCoordinator::couldNotImportMessage = QStringLiteral("Could not import file.");

namespace {

// The platform with the application's own service, keys and front application wherever the
// caller left them empty. Keystrokes wait for the keys of the shortcuts in use.
CoordinatorPlatform withOwnParts(CoordinatorPlatform platform) {
    // Done before withDefaults(), which fills what is still empty, so that shortcuts handed in by
    // the caller also supply the keys to wait for.
    if (!platform.formats.shortcutKeys && platform.shortcuts)
        platform.formats.shortcutKeys = &platform.shortcuts->grabber();
    platform.formats = platform.formats.withDefaults();
    return platform;
}

} // namespace

QString AppCoordinator::unsupportedFileTypeMessage(const QString& extension) {
    QStringList accepted(RecordingsStore::supportedExtensions().cbegin(),
                         RecordingsStore::supportedExtensions().cend());
    // Sorted so that the message does not depend on the order of the container it is copied from.
    accepted.sort();
    return QStringLiteral("Unsupported file type .") + extension +
           QStringLiteral(". Groq accepts: ") + accepted.join(QStringLiteral(", "));
}

QString AppCoordinator::notAudioMessage(const QString& fileName) {
    return QStringLiteral("Could not import “%1”: it is not an audio file Murvane can read.")
        .arg(fileName);
}

QString AppCoordinator::noAudioMessage(const QString& fileName) {
    return QStringLiteral("Could not import “%1”: it holds no audio.").arg(fileName);
}

QString AppCoordinator::recordingsNotSavedMessage(const QString& why) {
    return QStringLiteral("Your recordings could not be saved: %1.").arg(why);
}

QString AppCoordinator::formatHistoryNotSavedMessage(const QString& why) {
    return QStringLiteral("Your format history could not be saved: %1.").arg(why);
}

QString AppCoordinator::notRegularFileMessage(const QString& fileName) {
    return QStringLiteral("Could not import “%1”: it is not a regular file.").arg(fileName);
}

QString AppCoordinator::outOfRangeMessage(const QString& fileName) {
    return QStringLiteral("Could not import “%1”: its header declares a sample rate, channel "
                          "count or length out of range.")
        .arg(fileName);
}

QString AppCoordinator::importRefusedMessage(AudioFileProbe::Problem problem,
                                             const QString& fileName) {
    switch (problem) {
    // An unreadable file has no message of its own and gets the general one below, as does a value
    // outside the enumeration.
    case AudioFileProbe::Problem::unreadable:
        break;
    case AudioFileProbe::Problem::notRegularFile:
        return notRegularFileMessage(fileName);
    case AudioFileProbe::Problem::notAudio:
        return notAudioMessage(fileName);
    case AudioFileProbe::Problem::noAudio:
        return noAudioMessage(fileName);
    case AudioFileProbe::Problem::outOfRange:
        return outOfRangeMessage(fileName);
    }
    return couldNotImportMessage;
}

// Takes the first two letters of the first part of a language code, in upper case: "en-US" gives
// "EN", "hin" gives "HI". No language at all gives "EN".
QString AppCoordinator::shortLangTag(const QString& code) {
    const QStringList pieces = code.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    const QString first = pieces.isEmpty() ? code : pieces.constFirst();
    const QString tag = first.left(2).toUpper();
    return tag.isEmpty() ? QStringLiteral("EN") : tag;
}

// The pill and the formats are built from m_platform after withOwnParts() has completed it, so
// m_platform has to be declared before them in the class. The prewarmer and the reconciler get
// functions instead of objects, so the Whisper service and the cloud engine are not made here.
AppCoordinator::AppCoordinator(AppSettings& settings, RecordingsStore& store,
                               FormatHistoryStore& formatHistoryStore, AccountAccess account,
                               CoordinatorPlatform platform, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_store(store)
    , m_formatHistoryStore(formatHistoryStore)
    , m_account(account)
    , m_platform(withOwnParts(std::move(platform)))
    , m_pill(m_platform.timers ? *m_platform.timers : OneShotTimers::system())
    , m_formats(settings, formatHistoryStore, m_pill, account, m_platform.formats)
    , m_escHotkey(new EscHotkey(
          m_platform.escapeGrabber ? *m_platform.escapeGrabber : HotkeyGrabber::system(), this))
    , m_escMonitors([this] { return cancelFromEscapeMonitor(); })
    , m_prewarmer(new OfflinePrewarmer(
          settings, [this]() -> LocalWhisperService& { return whisper(); },
          m_platform.offline.whisperInstalled, this))
    , m_reconciler(store, [this] { return cloudEngine(); }) {
    const QPointer<AppCoordinator> self(this);
    // The callbacks live in the pill's state and check the coordinator before using it. The tasks
    // they start are dropped on purpose: a QCoro task begins at the call and runs on to its end
    // without being held.
    m_pill.state().setOnStop([self] {
        if (self)
            self->endRecordingAndProcess();
    });
    m_pill.state().setOnCancel([self] {
        if (self)
            self->cancelInFlight();
    });
    m_pill.state().setOnRetry([self] {
        if (!self)
            return;
        // Retry means the stored recording if a failure left one, otherwise a new recording. The
        // recording is passed by value, because the run resets m_retryableStored while it still
        // needs it.
        if (self->m_retryableStored)
            self->retryStored(*self->m_retryableStored);
        else
            self->beginRecording();
    });
    // Made now rather than at the first press, so that it gets ready before it is needed.
    capture();
    if (const QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this,
                &AppCoordinator::storeStoppedRecordingsAtQuit);
    // A store that cannot write its file (a full disk) says so once; what it holds stays in
    // memory, and the recordings' audio is taken back at the next start.
    connect(&store, &RecordingsStore::indexWriteFailed, this,
            [](const QString& why) { ToastPresenter::error(recordingsNotSavedMessage(why)); });
    connect(&formatHistoryStore, &FormatHistoryStore::indexWriteFailed, this,
            [](const QString& why) { ToastPresenter::error(formatHistoryNotSavedMessage(why)); });
}

void AppCoordinator::storeStoppedRecordingsAtQuit() {
    // Only a stop that is still under way is completed here; a recording that nobody has stopped
    // is not stored.
    if (!m_captureStopping)
        return;
    // The user pressed stop: what they said is kept, stored as awaiting (as a quit during the
    // upload leaves a recording), and on disk before the process ends. The stop that would have
    // gone on finds nothing left to do.
    ++m_captureGeneration;
    m_captureStopping = false;
    for (const QString& path : capture().finishStopsNow())
        storeTemporaryAudio(path, RecordingSource::recorded, std::nullopt);
    m_store.flush();
}

// Gives temporary audio to the store and returns what was stored, or nothing when the store
// refused it. After a refusal the file is still there and the caller decides: a dictation is left
// for the next start, while importFile() deletes its copy.
std::optional<StoredRecording> AppCoordinator::storeTemporaryAudio(const QString& path,
                                                                   RecordingSource source,
                                                                   std::optional<double> duration) {
    const std::optional<StoredRecording> recording = m_store.ingest(path, source, duration, true);
    // A move that fell back to a copy leaves the file behind: it may not stay among the
    // temporary audio, where the next start would store it again. One the store could not take
    // stays there, and a dictation is then taken in at the next start.
    if (recording)
        QFile::remove(path);
    return recording;
}

AppCoordinator::~AppCoordinator() {
    // A run still under way ends at its next step instead of reaching services that may go
    // with this coordinator.
    m_currentTask.cancel();
}

// A part supplied by the platform is used and not owned; otherwise one is made at the first call
// and kept, so that later calls get the same object. microphonePermission() and whisper() follow
// the same pattern.
AudioCapture& AppCoordinator::capture() {
    if (m_platform.capture)
        return *m_platform.capture;
    if (!m_ownCapture)
        m_ownCapture = std::make_unique<RecordingService>(microphonePermission());
    return *m_ownCapture;
}

MicrophonePermission& AppCoordinator::microphonePermission() {
    if (m_platform.microphone)
        return *m_platform.microphone;
    if (!m_ownPermission)
        m_ownPermission = std::make_unique<SystemMicrophonePermission>();
    return *m_ownPermission;
}

PasteListener& AppCoordinator::pasteListener() {
    return m_platform.pasteListener ? *m_platform.pasteListener : PasteListener::shared();
}

// Relies on withOwnParts() having filled in the service; there is no check for null.
MurvaneAPI& AppCoordinator::api() const {
    return *m_platform.formats.api;
}

// Makes a new engine at each call. It receives the two account functions, not their results, so
// neither the user nor the token is fixed at the moment it is made.
MRVCloudTranscriptionEngine AppCoordinator::cloudEngine() const {
    MRVCloudTranscriptionEngine engine(api(), m_account.signedInUserID, m_account.accessToken);
    engine.setPollInterval(m_platform.notePollInterval);
    return engine;
}

void AppCoordinator::playCompletionSound() const {
    if (m_platform.playCompletionSound)
        m_platform.playCompletionSound();
    else
        CompletionSound::play();
}

LocalWhisperService& AppCoordinator::whisper() {
    if (m_platform.offline.whisper)
        return *m_platform.offline.whisper;
    if (!m_ownWhisper)
        m_ownWhisper = LocalWhisperService::createDefault();
    return *m_ownWhisper;
}

// An error counts as not busy, so the next press can record again at once. A microphone that is
// still starting does not show here either, which is why beginRecording() and retryStored() also
// check m_captureStarting.
bool AppCoordinator::isBusy() const {
    switch (m_phase.kind()) {
    case Phase::Kind::recording:
    case Phase::Kind::uploading:
    case Phase::Kind::transcribing:
    case Phase::Kind::refining:
        return true;
    case Phase::Kind::idle:
    case Phase::Kind::error:
        return false;
    }
    return false;
}

void AppCoordinator::setPhase(const Phase& phase) {
    if (phase == m_phase)
        return;
    // Stored before the signal, so that listeners asking for the phase get the new one. Setting an
    // equal phase again emits nothing.
    m_phase = phase;
    emit phaseChanged();
}

void AppCoordinator::setOnboardingTryItActive(bool active) {
    if (active == m_isOnboardingTryItActive)
        return;
    m_isOnboardingTryItActive = active;
    emit isOnboardingTryItActiveChanged();
}

// A counter and not a flag, so that asking for the same page twice is still a change that an
// observer notices. The format history request works alike.
void AppCoordinator::requestStatsPage() {
    ++m_statsNavRequest;
    emit statsNavRequestChanged();
}

void AppCoordinator::requestFormatHistoryPage() {
    ++m_formatHistoryNavRequest;
    emit formatHistoryNavRequestChanged();
}

void AppCoordinator::setActivityPresenter(RecordingActivityPresenter* presenter) {
    m_pill.setPresenter(presenter);
}

// One shortcut with three meanings: it stops a recording, cancels an upload, transcription or
// refinement, and otherwise starts recording. While the microphone is still starting the phase is
// not yet `recording`, so a press ends up in beginRecording(), which ignores it.
QCoro::Task<> AppCoordinator::toggleRecording() {
    if (m_phase.kind() == Phase::Kind::recording) {
        QCoro::Task<> stopping = endRecordingAndProcess();
        co_await stopping;
    } else if (isBusy()) {
        cancelInFlight();
        ToastPresenter::info(cancelledPressAgainMessage);
    } else {
        QCoro::Task<> starting = beginRecording();
        co_await starting;
    }
}

QCoro::Task<> AppCoordinator::beginRecording() {
    // The phase becomes `recording` only after the microphone has started, so m_captureStarting is
    // what keeps a second press during that wait from starting it twice.
    if (isBusy() || m_captureStarting)
        co_return;
    // The try-it step of the onboarding is the one place where recording is allowed before the
    // onboarding is completed.
    if (!m_settings.hasCompletedOnboarding() && !m_isOnboardingTryItActive) {
        ToastPresenter::info(finishOnboardingMessage);
        co_return;
    }
    // Only the phase and a toast report this, without an error pill. As an error is not busy, the
    // next press after signing in gets through.
    if (!m_account.signedInUserID()) {
        ToastPresenter::info(signInBeforeRecordingMessage);
        setPhase(Phase::error(signInRequiredPhaseMessage));
        co_return;
    }
    // A new recording ends the wait for the user to paste an earlier transcript.
    pasteListener().disarm(QStringLiteral("manual"));
    prewarmOfflineModelIfNeeded();

    const QPointer<AppCoordinator> self(this);
    // Noted before the wait and compared after it. If it is 4 here and cancelInFlight() raises it
    // to 5 while the microphone starts, the comparison fails and the start is abandoned.
    const quint64 generation = m_captureGeneration;
    m_captureStarting = true;
    QCoro::Task<RecordingResult> starting = capture().start(m_settings.selectedMicrophoneUID());
    const RecordingResult started = co_await starting;
    if (!self)
        co_return;
    // Cleared before the generation is compared, so that a cancelled start also makes way for the
    // next one. Until this point new starts are refused, even after a cancel.
    m_captureStarting = false;
    if (generation != m_captureGeneration) {
        // Cancelled while the microphone was starting: it must not go on recording.
        if (started.succeeded())
            capture().cancel();
        co_return;
    }
    if (!started.succeeded()) {
        reportFailure(started.failure->message());
        co_return;
    }
    qCInfo(lcCoordinator, "Recording started.");
    // The upload follows the recording: its connection opens while the user speaks.
    if (m_settings.processingMode() == ProcessingMode::online && m_account.signedInUserID())
        api().connectAhead();
    setPhase(Phase::recording());
    // Clears whatever levels the shared object still holds from before, so the new recording
    // begins from silence.
    AudioLevels::shared().setSamples(AudioLevels::silence());
    // From here on the pill's Retry no longer refers to an earlier failed recording.
    m_retryableStored.reset();
    enterRecordingPill();
}

// Fills in the state before the pill is shown, so that the window appears with the new start time,
// language tag and mode, and without the previous transcript.
void AppCoordinator::enterRecordingPill() {
    RecordingActivityState& state = m_pill.state();
    state.setRecordingStartedAt(QDateTime::currentDateTime());
    state.setLanguageTag(shortLangTag(m_settings.preferredLanguage().value_or(QString())));
    state.setOffline(m_settings.processingMode() == ProcessingMode::offline);
    state.setLiveTranscript(QString());
    // A timer from the previous outcome may still be pending. When it fires it finds another kind
    // of phase, so it neither hides this pill nor runs its afterHide, and the Esc key armed below
    // stays armed.
    m_pill.show(DisplayPhase::recording());
    armEscHotkeyIfEnabled();
}

QCoro::Task<> AppCoordinator::endRecordingAndProcess() {
    // The phase stays `recording` until the microphone has stopped, so m_captureStopping is what
    // turns away a second stop in the meantime.
    if (m_phase.kind() != Phase::Kind::recording || m_captureStopping)
        co_return;
    const QPointer<AppCoordinator> self(this);
    const quint64 generation = m_captureGeneration;
    // Also tells storeStoppedRecordingsAtQuit() that there is audio to save if the application
    // quits during the wait.
    m_captureStopping = true;
    QCoro::Task<RecordingResult> stopping = capture().stop();
    const RecordingResult stopped = co_await stopping;
    if (!self)
        co_return;
    m_captureStopping = false;
    if (generation != m_captureGeneration) {
        // Cancelled while the microphone was stopping: nothing of this recording stays.
        if (!stopped.path.isEmpty())
            QFile::remove(stopped.path);
        co_return;
    }
    // Checked ahead of the other failures because it is not treated as one: it ends in idle with
    // the "cancelled" pill for 900 ms, without an error message.
    if (!stopped.succeeded() && stopped.failure->error == RecordingError::recordingTooShort) {
        setPhase(Phase::idle());
        disarmEscHotkey();
        m_pill.state().setLiveTranscript(QString());
        showCancelledPill(ActivityPill::tooShortDismiss);
        co_return;
    }
    // A failure without a file leaves nothing to store. One with a file goes on, so that its audio
    // is stored before the failure is reported.
    if (!stopped.succeeded() && stopped.path.isEmpty()) {
        reportFailure(stopped.failure->message());
        co_return;
    }
    m_pill.state().setLiveTranscript(QString());
    const std::optional<StoredRecording> recording =
        storeTemporaryAudio(stopped.path, RecordingSource::recorded, std::nullopt);
    if (!recording) {
        reportFailure(failedToSaveRecordingMessage);
        co_return;
    }
    if (!stopped.succeeded()) {
        // The capture failed but kept what it had (the microphone went away midway): the audio
        // is kept as a failed recording that Retry runs again.
        const QString message = stopped.failure->message();
        m_store.update(recording->id, RecordingStatus::failed(message));
        reportFailure(message);
        // Has to come after reportFailure(), which clears it.
        m_retryableStored = recording;
        co_return;
    }
    // Moves straight from recording to a processing phase before the next wait, so isBusy() holds
    // without a gap and no other recording can slip in.
    beginProcessing();
    QCoro::Task<> processing = runProcessing(*recording, DeliveryMode::automatic);
    co_await processing;
}

// Dictations, retries and imports all run through m_currentTask, so a single cancel() in
// cancelInFlight() reaches whichever is under way. The recording and the mode are copied into the
// body.
QCoro::Task<> AppCoordinator::runProcessing(StoredRecording recording, DeliveryMode mode) {
    // Called at once by run(), while this coordinator is certainly alive.
    CurrentTask::Body body = [this, recording, mode](CancellationToken cancel) {
        return runPipeline(recording, mode, std::move(cancel));
    };
    QCoro::Task<> running = m_currentTask.run(std::move(body));
    co_await running;
}

QCoro::Task<std::optional<QString>> AppCoordinator::retryStored(StoredRecording recording) {
    // A starting microphone is checked separately, because the phase does not show it yet.
    if (isBusy() || m_captureStarting) {
        ToastPresenter::info(finishCurrentRecordingMessage);
        co_return std::nullopt;
    }
    if (!m_account.signedInUserID()) {
        ToastPresenter::info(signInBeforeRetryingMessage);
        co_return std::nullopt;
    }
    const QPointer<AppCoordinator> self(this);
    beginProcessing();
    // A retry puts its text on the clipboard whatever the output setting says, since the window in
    // front is not one the user was dictating into.
    QCoro::Task<> processing = runProcessing(recording, DeliveryMode::clipboard);
    co_await processing;
    if (!self)
        co_return std::nullopt;
    // The pipeline returns no result of its own, so the outcome is read back from the store by id.
    // A failed or cancelled run, or a recording that is no longer listed, gives nothing.
    for (const StoredRecording& stored : m_store.recordings()) {
        if (stored.id != recording.id)
            continue;
        if (stored.status.kind() == RecordingStatus::Case::succeeded)
            co_return stored.status.payload();
        break;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<StoredRecording>> AppCoordinator::importFile(QString path) {
    // Lower case, so that "Talk.WAV" is looked up as "wav". This check needs only the name and
    // comes before the file is opened.
    const QString extension = QFileInfo(path).suffix().toLower();
    if (!RecordingsStore::supportedExtensions().contains(extension)) {
        ToastPresenter::error(unsupportedFileTypeMessage(extension));
        co_return std::nullopt;
    }
    // Checked and copied off the GUI thread, before anything is stored, so a refused file leaves
    // nothing behind and no file (a FIFO, a device, a header that declares half a gigahertz)
    // can hold the application. The store takes the copy and the length measured there.
    const QPointer<AppCoordinator> self(this);
    // A thread of its own: the check may read a large file, and it never waits behind the
    // pool's work for the windows.
    QFuture<AudioImport::Outcome> taking = OffThread::runOnNewThread(
        QStringLiteral("com.murvane.mac.import"), [path] { return AudioImport::take(path); });
    const AudioImport::Outcome taken = co_await taking;
    const auto* copy = std::get_if<AudioImport::Taken>(&taken);
    // With the coordinator gone nobody else would take care of the copy, so it is deleted here
    // before returning.
    if (!self) {
        if (copy)
            QFile::remove(copy->copy);
        co_return std::nullopt;
    }
    // The outcome holds either the copy or a problem, so without a copy the problem can be taken
    // out directly.
    if (!copy) {
        const QString message = importRefusedMessage(std::get<AudioFileProbe::Problem>(taken),
                                                     QFileInfo(path).fileName());
        ToastPresenter::error(message);
        co_return std::nullopt;
    }
    const std::optional<StoredRecording> recording =
        storeTemporaryAudio(copy->copy, RecordingSource::imported, copy->seconds);
    if (!recording) {
        // Unlike a dictation, this is only a copy: the user still has the file it was made from,
        // so nothing is lost by deleting it.
        QFile::remove(copy->copy);
        ToastPresenter::error(couldNotImportMessage);
        co_return std::nullopt;
    }
    // The imported file is already stored at this point. It stays stored when retryStored()
    // refuses to run it, because another run is busy or nobody is signed in.
    QCoro::Task<std::optional<QString>> running = retryStored(*recording);
    co_await running;
    // This is the recording as it was when stored, before the run; the result of the run is in the
    // store under the same id.
    co_return recording;
}

void AppCoordinator::prewarmOfflineModelIfNeeded() {
    m_prewarmer->prewarmIfNeeded();
}

void AppCoordinator::reconcileInFlightRecordings() {
    // Both a user and a non-empty token are needed. Without them nothing is changed, so the call
    // can be made again after a sign-in.
    const std::optional<QString> user = m_account.signedInUserID();
    const std::optional<QString> token = m_account.usableAccessToken();
    if (!user || !token)
        return;
    m_reconciler.reconcile(api(), *user, *token);
}

// Failures of a recording or a run come through here, so that phase, toast and pill agree. It
// forgets the retryable recording, so a caller that has one to offer must set m_retryableStored
// afterwards.
void AppCoordinator::reportFailure(const QString& message) {
    setPhase(Phase::error(message));
    ToastPresenter::error(message);
    m_retryableStored.reset();
    showErrorPill(message);
}

// Esc is armed so that the user can put the error away early. If the pill instead goes by itself
// after 6000 ms, the callback releases the key; the phase remains `error`.
void AppCoordinator::showErrorPill(const QString& message) {
    m_pill.show(DisplayPhase::error(message));
    armEscHotkeyIfEnabled();
    const QPointer<AppCoordinator> self(this);
    m_pill.dismissAfter(ActivityPill::errorDismiss, DisplayPhase::Kind::error, [self] {
        if (self)
            self->disarmEscHotkey();
    });
}

// Needs no callback to release Esc: both callers have disarmed it before they come here.
void AppCoordinator::showCancelledPill(ActivityPill::Duration dismissAfter) {
    m_pill.show(DisplayPhase::cancelled());
    m_pill.dismissAfter(dismissAfter, DisplayPhase::Kind::cancelled);
}

void AppCoordinator::armEscHotkeyIfEnabled() {
    // The setting is read at each arming, so a change applies from the next pill on and does not
    // release a key that is already armed.
    if (!m_settings.escToCancelEnabled())
        return;
    const QPointer<AppCoordinator> self(this);
    m_escHotkey->install([self] {
        if (self)
            self->cancelInFlight();
    });
}

// Stops whatever is under way without asking which step it is. The two capture flags are left
// alone: the coroutine waiting for the microphone clears its own when it resumes.
void AppCoordinator::cancelInFlight() {
    m_currentTask.cancel();
    // Raised before the capture is cancelled, so that a start or stop that resumes because of it
    // already sees the new number and drops its result.
    ++m_captureGeneration;
    capture().cancel();
    setPhase(Phase::idle());
    disarmEscHotkey();
    m_pill.state().setLiveTranscript(QString());
    showCancelledPill(ActivityPill::cancelledDismiss);
}

// Offline there is nothing to upload, so the run begins with transcribing. Either phase counts as
// busy.
void AppCoordinator::beginProcessing() {
    if (m_settings.processingMode() == ProcessingMode::online) {
        setPhase(Phase::uploading());
        m_pill.show(DisplayPhase::uploading());
    } else {
        setPhase(Phase::transcribing());
        m_pill.show(DisplayPhase::transcribing());
    }
}

QCoro::Task<> AppCoordinator::runPipeline(StoredRecording recording, DeliveryMode mode,
                                          CancellationToken cancel) {
    const QPointer<AppCoordinator> self(this);
    // Read once, so that the transcription, the stored recording and the refinement use the same
    // language even if the setting changes during the run.
    const std::optional<QString> language = m_settings.preferredLanguage();
    const bool online = m_settings.processingMode() == ProcessingMode::online;

    // The user was signed in when the recording began but may have signed out since. An offline
    // run goes on without this check.
    if (online && !m_account.signedInUserID()) {
        failRun(recording, signInForOnlineMessage);
        co_return;
    }
    QCoro::Task<TranscriptionResult> transcribing =
        online ? transcribeOnline(recording, language, cancel)
               : transcribeOffline(recording, language, cancel);
    const TranscriptionResult transcribed = co_await transcribing;
    // After a cancel, cancelInFlight() has already set the phase and the pill, and a newer run may
    // have changed them since, so this one leaves without touching them.
    if (!self || cancel.isCancelled())
        co_return;
    // Any other kind, such as `cancelled`, passes both tests and ends the run without a message.
    if (transcribed.failure) {
        if (transcribed.failure->kind == TranscriptionFailure::Kind::noSpeech)
            discardNoSpeech(recording, mode);
        else if (transcribed.failure->kind == TranscriptionFailure::Kind::failed)
            failRun(recording, transcribed.failure->message);
        co_return;
    }
    // A transcript of nothing but white space, such as " \n", becomes empty here and is treated
    // like a recording without speech.
    QString text = transcribed.text.value_or(QString()).trimmed();
    if (text.isEmpty()) {
        discardNoSpeech(recording, mode);
        co_return;
    }
    m_store.setLanguage(recording.id, language);
    m_store.setOnline(recording.id, m_settings.processingMode() == ProcessingMode::online);

    if (m_settings.refineWithLLM()) {
        // The refinement is an extra: without a usable token it is skipped and the transcript is
        // delivered as it is.
        if (const std::optional<QString> token = m_account.usableAccessToken()) {
            setPhase(Phase::refining());
            m_pill.show(DisplayPhase::refining());
            QCoro::Task<APIResult<QString>> refining =
                api().refineTranscript(*token, text, language, cancel);
            const APIResult<QString> refined = co_await refining;
            if (!self || cancel.isCancelled())
                co_return;
            // On failure `text` still holds the trimmed transcript, so the run goes on with that.
            if (refined.ok())
                text = refined.value();
            else
                ToastPresenter::info(cleanupSkippedMessage);
        }
    }
    // Marked as succeeded before the delivery, so that the text is kept in the store even when it
    // cannot be pasted or copied. retryStored() reads its result from here.
    m_store.update(recording.id, RecordingStatus::succeeded(text));
    if (mode == DeliveryMode::automatic) {
        // The front application is asked before the wait for the delivery, during which the user
        // could switch windows. The application's own window is not recorded as a destination.
        const std::optional<DeliveryDestination> destination = m_platform.formats.frontmost();
        if (destination &&
            destination->bundleID != QString::fromUtf16(DeliveryCapture::kOwnBundleID))
            m_store.setDeliveredTo(recording.id, destination);
    }
    QCoro::Task<> delivering = deliver(text, mode);
    co_await delivering;
    if (self && mode == DeliveryMode::automatic)
        armPasteListenerIfClipboardMode(recording.id);
}

QCoro::Task<TranscriptionResult> AppCoordinator::transcribeOnline(StoredRecording recording,
                                                                  std::optional<QString> language,
                                                                  CancellationToken cancel) {
    const QPointer<AppCoordinator> self(this);
    const QUuid recordingID = recording.id;
    // A copy, so that the token function given to the engine does not reach back into the
    // coordinator.
    const AccountAccess account = m_account;
    OnlineTranscriptionEngine engine(
        api(), cloudEngine(), [account] { return account.usableAccessToken(); },
        {recording.source == RecordingSource::imported, recording.duration},
        [self, recordingID](const QString& noteId) {
            if (self)
                self->noteProcessingInBackground(recordingID, noteId);
        });
    // If the store knows no file for the recording, the engine is given an empty path.
    const QString audioFile = m_store.audioFilePath(recording).value_or(QString());
    // Awaited here because the engine lives in this coroutine's frame and has to last until the
    // transcription is over.
    QCoro::Task<TranscriptionResult> transcribing = engine.transcribe(audioFile, language, cancel);
    co_return co_await transcribing;
}

QCoro::Task<TranscriptionResult> AppCoordinator::transcribeOffline(StoredRecording recording,
                                                                   std::optional<QString> language,
                                                                   CancellationToken cancel) {
    const QPointer<AppCoordinator> self(this);
    const QString audioFile = m_store.audioFilePath(recording).value_or(QString());
    const RequiredEngine engine =
        LanguageEngineRouter::required(language, m_platform.offline.whisperInstalled);
    if (engine.isIndicConformer()) {
        // Asked before the engine is used, so that a missing model is reported with directions for
        // installing it. A check supplied by the platform takes precedence over the installer's
        // own.
        const bool installed = m_platform.offline.indicInstalled
                                   ? m_platform.offline.indicInstalled()
                                   : IndicModelInstaller::shared().isInstalled();
        if (!installed)
            co_return TranscriptionResult{
                {},
                TranscriptionFailure{TranscriptionFailure::Kind::failed, indicNotInstalledMessage}};
        TranscriptionEngine& indic =
            m_platform.offline.indic ? *m_platform.offline.indic : IndicConformerService::shared();
        QCoro::Task<TranscriptionResult> transcribing =
            indic.transcribe(audioFile, language, cancel);
        co_return co_await transcribing;
    }
    LocalWhisperService& local = whisper();
    // An engine that is not Indic Conformer must name a Whisper model, since it is dereferenced
    // without a check.
    QCoro::Task<std::optional<LocalWhisperFailure>> loading =
        local.ensureLoaded(*engine.whisperModel());
    const std::optional<LocalWhisperFailure> loadFailure = co_await loading;
    // Loading a model is a wait of its own, during which the run can be cancelled or the
    // coordinator, which may own `local`, can go away. The `cancelled` kind makes runPipeline()
    // end silently.
    if (!self || cancel.isCancelled())
        co_return TranscriptionResult{
            {}, TranscriptionFailure{TranscriptionFailure::Kind::cancelled, {}}};
    if (loadFailure)
        co_return TranscriptionResult{
            {}, TranscriptionFailure{TranscriptionFailure::Kind::failed, loadFailure->message()}};
    QCoro::Task<TranscriptionResult> transcribing = local.transcribe(audioFile, language, cancel);
    co_return co_await transcribing;
}

void AppCoordinator::noteProcessingInBackground(const QUuid& recordingID, const QString& noteId) {
    const QPointer<AppCoordinator> self(this);
    // Queued, so the store and the toast are handled from the event loop and not in the middle of
    // the engine's callback. The coordinator is checked again when the call arrives.
    QMetaObject::invokeMethod(
        this,
        [self, recordingID, noteId] {
            if (!self)
                return;
            self->m_store.update(recordingID, RecordingStatus::processing(noteId));
            ToastPresenter::info(stillProcessingMessage);
        },
        Qt::QueuedConnection);
}

// Keeps the recording in the store with the reason as its status and offers it for Retry. The last
// assignment has to follow reportFailure(), which clears the same field.
void AppCoordinator::failRun(const StoredRecording& recording, const QString& message) {
    qCInfo(lcCoordinator, "Dictation run failed.");
    m_store.update(recording.id, RecordingStatus::failed(message));
    reportFailure(message);
    m_retryableStored = recording;
}

void AppCoordinator::discardNoSpeech(const StoredRecording& recording, DeliveryMode mode) {
    // Only a dictation is deleted. It ends in idle with the pill gone at once, and the toast is
    // all that tells the user.
    if (mode == DeliveryMode::automatic) {
        m_store.deleteRecording(recording);
        setPhase(Phase::idle());
        disarmEscHotkey();
        m_pill.hide();
        ToastPresenter::info(noSpeechMessage);
        return;
    }
    // A retried or imported recording keeps its audio: the user chose to run it.
    failRun(recording, noSpeechMessage);
}

QCoro::Task<> AppCoordinator::deliver(QString text, DeliveryMode mode) {
    const QPointer<AppCoordinator> self(this);
    // A retried or imported recording goes to the clipboard only; a dictation follows the user's
    // setting.
    const OutputMode outputMode =
        mode == DeliveryMode::clipboard ? OutputMode::clipboardOnly : m_settings.outputMode();
    QCoro::Task<OutputService::DeliveryOutcome> delivering =
        OutputService::deliver(text, outputMode, *m_platform.formats.keys,
                               *m_platform.formats.shortcutKeys, *m_platform.formats.frontWindow);
    const OutputService::DeliveryOutcome outcome = co_await delivering;
    if (!self)
        co_return;
    if (const auto* error = std::get_if<OutputServiceError>(&outcome)) {
        reportFailure(::message(*error));
        co_return;
    }
    // Reached only when the text was delivered, so a failed delivery leaves the previous
    // transcript here.
    m_lastTranscript = text;

    const OutputDeliveryResult& result = std::get<OutputDeliveryResult>(outcome);
    // Starts out as "copied" because that holds for a plain copy and for the accessibility
    // fallback; only a paste replaces it.
    QString doneMessage = copiedDoneMessage;
    switch (result.kind) {
    case OutputDeliveryResult::Kind::pastedAtCursor:
        doneMessage = pastedDoneMessage;
        if (m_settings.showNotificationOnComplete()) {
            // The ellipsis comes on top of the limit: with a limit of 5, "Hello world" would be
            // shown as "Hello…".
            const QString preview = text.size() > pastedPreviewLength
                                        ? text.left(pastedPreviewLength) + QChar(0x2026)
                                        : text;
            ToastPresenter::info(QStringLiteral("Pasted: ") + preview);
        }
        break;
    case OutputDeliveryResult::Kind::copiedToClipboard:
        // At most one toast appears. With notifications turned off, a retry or an import still
        // says that the text was copied, while a dictation leaves that to the pill.
        if (m_settings.showNotificationOnComplete())
            ToastPresenter::info(copiedNotificationMessage);
        else if (mode == DeliveryMode::clipboard)
            ToastPresenter::info(transcriptCopiedMessage);
        break;
    case OutputDeliveryResult::Kind::accessibilityFallback:
        // Said once a run of the app: the next dictations are copied without asking again.
        if (m_platform.pasteFallbackAlert && !m_pasteFallbackExplained) {
            // Set before the wait, so that another delivery during it does not show the alert a
            // second time.
            m_pasteFallbackExplained = true;
            co_await m_platform.pasteFallbackAlert->show(result.message);
            if (!self)
                co_return;
        }
        break;
    }
    if (m_settings.playSoundOnComplete())
        playCompletionSound();
    // Unless it was cancelled, the run counts as busy up to this point, the wait for the alert
    // included.
    setPhase(Phase::idle());
    disarmEscHotkey();
    m_retryableStored.reset();
    m_pill.show(DisplayPhase::done(doneMessage));
    // The phase is already idle while the pill shows "done" for 1400 ms. A recording started in
    // that time replaces the pill, and the timer then leaves it alone.
    m_pill.dismissAfter(ActivityPill::doneDismiss, DisplayPhase::Kind::done);
}

void AppCoordinator::armPasteListenerIfClipboardMode(const QUuid& recordingID) {
    // Listening makes sense only when the transcript was left on the clipboard for the user to
    // paste, and it needs the key service to be available.
    if (m_settings.outputMode() != OutputMode::clipboardOnly ||
        !m_platform.formats.keys->isAvailable())
        return;
    const QPointer<RecordingsStore> store(&m_store);
    // Called after deliver() has ended, so the change count passed on already includes the
    // transcript's own copy. The callback holds the store and not the coordinator, and checks it,
    // since the paste may come much later.
    pasteListener().arm(
        recordingID,
        [store](const QUuid& id, const DeliveryDestination& destination) {
            if (store)
                store->setDeliveredTo(id, destination);
        },
        m_platform.formats.clipboardChanges->changeCount());
}

void AppCoordinator::disarmEscHotkey() {
    m_escHotkey->uninstall();
}

bool AppCoordinator::cancelFromEscapeMonitor() {
    // Both conditions are needed. After 6000 ms the error pill is gone but the phase is still
    // `error`, and Escape must then do nothing here.
    const bool errorPillShows = m_phase.kind() == Phase::Kind::error &&
                                m_pill.state().phase().kind() == DisplayPhase::Kind::error;
    if (!isBusy() && !errorPillShows)
        return false;
    cancelInFlight();
    ToastPresenter::info(recordingCancelledMessage);
    return true;
}

void AppCoordinator::attachHotkeys() {
    // The manager is made at the first call and kept, so attaching again after detachHotkeys()
    // registers the shortcuts with the same one.
    if (!m_hotkeys) {
        m_hotkeys = new HotkeyManager(
            this, this, m_platform.shortcuts ? *m_platform.shortcuts : GlobalShortcuts::shared(),
            this);
    }
    m_hotkeys->registerHotkeys();
    m_escMonitors.install(m_platform.makeKeyMonitor
                              ? m_platform.makeKeyMonitor
                              : EscCancelMonitors::MakeKeyMonitor(
                                    [](QObject* parent) { return KeyMonitor::create(parent); }));
}

void AppCoordinator::detachHotkeys() {
    // Does nothing before the first attachHotkeys().
    if (m_hotkeys)
        m_hotkeys->unregisterHotkeys();
}

// The three recording handlers drop their task, which runs on by itself. They need no checks of
// their own: a start while busy and a stop without a recording are turned away by the methods they
// call.
void AppCoordinator::handleToggleHotkey() {
    toggleRecording();
}

void AppCoordinator::handleStartHotkey() {
    beginRecording();
}

void AppCoordinator::handleStopHotkey() {
    endRecordingAndProcess();
}

void AppCoordinator::handleFormatSlotHotkey(int slot) {
    m_formats.runSlot(slot);
}
