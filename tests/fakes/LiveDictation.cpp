/*
 * Assembles the app's coordinator with real capture, shortcuts and pasting, and fakes only around
 * it. start() first brings up what lies outside the app, which is audio, cloud service and window
 * manager, then builds settings, stores and services, and last the coordinator that refers to
 * them. A test then opens a text window, starts a recording through the coordinator and calls
 * speak(), which feeds the microphone and watches a byte counter filled by the capture's stream
 * handler. The accessors dereference pointers that start() fills, so they are valid only after it
 * has returned true.
 */
#include "fakes/LiveDictation.h"

#include "app/AppCoordinator.h"
#include "app/AppSettings.h"
#include "app/GlobalShortcuts.h"
#include "audio/RecordingService.h"
#include "core/UserDefaults.h"
#include "fakes/FakeWhisperModelSource.h"
#include "platform/AudioInputs.h"
#include "platform/KeySynthesizer.h"
#include "platform/SystemMicrophonePermission.h"
#include "platform/X11HotkeyGrabber.h"
#include "service/MRVEndpoints.h"
#include "service/MurvaneAPI.h"
#include "stores/FormatHistoryStore.h"
#include "stores/RecordingsStore.h"
#include "support/TestSupport.h"
#include "transcription/LocalWhisperService.h"

#include <QDateTime>
#include <QTest>

namespace {

const QString microphone = QStringLiteral("vmic");
const QString user = QStringLiteral("user-1");
// What the capture may keep of the fed samples short of all of them (its last partial block).
constexpr qint64 captureSlack = 2048;
// An upper limit; the waits return as soon as their condition holds.
constexpr int waitMs = 30000;

} // namespace

LiveDictation::LiveDictation(QString textWindowProgram)
    : m_textWindowProgram(std::move(textWindowProgram))
    , m_captured(std::make_shared<std::atomic<qint64>>(0)) {}

// The coordinator goes first because it uses the other parts, then the API client, and only then
// the service it talks to. Left to member destruction, both would still exist while the service
// stops. The endpoint override is global, so it is cleared to keep it from reaching later tests.
LiveDictation::~LiveDictation() {
    m_coordinator.reset();
    m_api.reset();
    m_service.stop();
    MRVEndpoints::apiBaseOverride().reset();
}

bool LiveDictation::start(QString* error) {
    if (!KeySynthesizer::system().isAvailable()) {
        *error = QStringLiteral("needs an X server with XTEST");
        return false;
    }
    if (!m_folder.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    if (!m_pulse.start(error))
        return false;
    // Setting the default source is not enough: the app's own view of the audio inputs has to show
    // it too, or a recording could begin on another device.
    if (!m_pulse.addPipeSource(microphone) || !m_pulse.setDefaultSource(microphone) ||
        !QTest::qWaitFor([] { return AudioInputs::defaultMicrophone().id() == microphone; },
                         waitMs)) {
        *error = QStringLiteral("the virtual microphone did not appear");
        return false;
    }
    if (!m_service.start()) {
        *error = QStringLiteral("the fake service did not start");
        return false;
    }
    m_service.setAccessToken(QStringLiteral("token"));
    m_service.setKeepUploadBodies(true);
    // Set before the API client exists, so its requests go to the loopback service from the first
    // one on.
    MRVEndpoints::apiBaseOverride() = m_service.baseUrl();
    m_windowManager = std::make_unique<X11TestSession::WindowManager>();
    if (!m_windowManager->isRunning()) {
        *error = QStringLiteral("openbox did not start");
        return false;
    }

    m_defaults = std::make_unique<UserDefaults>(m_folder.filePath(QStringLiteral("prefs.ini")));
    m_settings = std::make_unique<AppSettings>(*m_defaults);
    // Settings are put in place before the coordinator is made, so it finds them at construction.
    m_settings->setHasCompletedOnboarding(true);
    m_settings->setProcessingMode(ProcessingMode::online);
    m_settings->setPreferredLanguage(QStringLiteral("en-US"));
    m_settings->setOutputMode(OutputMode::pasteAtCursor);
    m_store = std::make_unique<RecordingsStore>(m_folder.path());
    m_store->switchUser(user);
    m_history = std::make_unique<FormatHistoryStore>(m_folder.path());
    m_api = std::make_unique<MurvaneAPI>();
    m_grabber = std::make_unique<X11HotkeyGrabber>();
    m_shortcuts = std::make_unique<GlobalShortcuts>(*m_grabber, *m_defaults);
    m_permission = std::make_unique<SystemMicrophonePermission>();
    m_capture = std::make_unique<RecordingService>(*m_permission);
    // The handler holds its own share of the counter, which therefore stays valid however long the
    // capture keeps the handler.
    m_capture->setPcmStreamHandler(
        [captured = m_captured](const QByteArray& samples) { *captured += samples.size(); });
    m_recognizers = std::make_shared<FakeWhisperRecognizerFactory>();
    m_whisper = std::make_unique<LocalWhisperService>(std::make_shared<FakeWhisperModelSource>(),
                                                      m_recognizers);

    AccountAccess account;
    account.signedInUserID = [] { return std::optional<QString>(user); };
    account.accessToken = [] { return std::optional<QString>(QStringLiteral("token")); };
    CoordinatorPlatform platform;
    platform.escapeGrabber = m_grabber.get();
    platform.shortcuts = m_shortcuts.get();
    platform.formats.api = m_api.get();
    platform.capture = m_capture.get();
    platform.playCompletionSound = [this] { ++m_completionSounds; };
    platform.offline.whisper = m_whisper.get();
    // Reports each model as installed, so offline use does not depend on a download.
    platform.offline.whisperInstalled = [](WhisperKitModel) { return true; };
    m_coordinator =
        std::make_unique<AppCoordinator>(*m_settings, *m_store, *m_history, account, platform);
    return true;
}

bool LiveDictation::openTextWindow(const QStringList& options, const QString& initialText) {
    // Closes the old window first; plain assignment would create the new one while the old was
    // still open, and both carry the same title.
    m_window.reset();
    m_window = std::make_unique<X11TestSession::TextWindow>(
        m_textWindowProgram, QStringList{QStringLiteral("--title"), windowTitle} + options,
        initialText);
    return m_window->waitUntilFocused(windowTitle);
}

// Defined below the constant it copies, since statics in one source file are initialised in order.
const QString LiveDictation::microphoneName = microphone;

bool LiveDictation::speak(double seconds) {
    const QByteArray samples = TestSupport::speechSamples(seconds);
    // The counter runs over all recordings, so the target starts from its present value, read
    // before feeding. With 64000 bytes taken and 32000 to feed, it is 64000 + 32000 - 2048 =
    // 93952.
    const qint64 expected = *m_captured + samples.size() - captureSlack;
    if (samples.isEmpty() || !m_pulse.feed(microphone, samples))
        return false;
    // The minimum is in seconds; 100 ms on top keeps the recording clear of the limit.
    const qint64 keptAfterMs = qint64(RecordingService::minimumDuration * 1000) + 100;
    return QTest::qWaitFor(
        [&] {
            // Empty when no recording has started, in which case the wait runs to its time limit
            // and fails. Wall time is checked as well because samples may arrive faster than they
            // would be spoken.
            const std::optional<QDateTime> started = m_capture->startedAt();
            return *m_captured >= expected && started &&
                   started->msecsTo(QDateTime::currentDateTime()) >= keptAfterMs;
        },
        waitMs);
}
