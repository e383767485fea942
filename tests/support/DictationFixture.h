/*
 * Builds a working coordinator for a test, lets the test drive it, and takes it apart again. Setup
 * creates the edge objects first and hands them to the coordinator as raw pointers, references and
 * callbacks, so the fixture owns them and must keep them alive longer than the coordinator does.
 * The callbacks read the fixture's own fields at call time, which lets a test change the signed-in
 * user, the token or the front window in the middle of a run. Coroutine tasks are waited for in
 * place, so a test body reads as plain sequential steps.
 */
#pragma once

#include "app/AppCoordinator.h"
#include "app/AppSettings.h"
#include "app/GlobalShortcuts.h"
#include "core/UserDefaults.h"
#include "delivery/PasteListener.h"
#include "fakes/FailingIndicEngine.h"
#include "fakes/FakeActivityPresenter.h"
#include "fakes/FakeAudioCapture.h"
#include "fakes/FakeHotkeyGrabber.h"
#include "fakes/FakeKeyMonitor.h"
#include "fakes/FakeMurvaneService.h"
#include "fakes/FakePasteFallbackAlert.h"
#include "fakes/FakeWhisperModelSource.h"
#include "fakes/FakeWhisperRecognizer.h"
#include "fakes/ManualTimers.h"
#include "fakes/RecordingNotificationPoster.h"
#include "fakes/SelectionKeySynthesizer.h"
#include "platform/ClipboardChangeCounter.h"
#include "platform/FrontWindow.h"
#include "service/MRVEndpoints.h"
#include "service/MurvaneAPI.h"
#include "stores/FormatHistoryStore.h"
#include "stores/RecordingsStore.h"
#include "support/TestSupport.h"
#include "transcription/LocalWhisperService.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>

// A real coordinator with fakes at its edges: a capture that needs no microphone, the fake
// cloud service on loopback, the real stores in a temporary folder, a key synthesizer standing
// in for the application in front, timers on a manual clock, a fake Whisper recognizer and Indic
// engine, and shortcuts and Escape monitors on fake key sources. Online, English, paste at the
// cursor, onboarding done, "user-1" signed in. A test class derives from it and calls
// setUpCoordinator() from init() and tearDownCoordinator() from cleanup().
class DictationFixture : public QObject {
protected:
    using DisplayPhase = RecordingActivityState::DisplayPhase;

    static inline const QString kUser = QStringLiteral("user-1");
    static inline const DeliveryDestination kEditor{QStringLiteral("org.kde.kate"),
                                                    QStringLiteral("Kate")};

    // Order matters here: an object is built after those its constructor takes, and the
    // coordinator comes last because it receives nearly all of them. QVERIFY returns from this
    // method when the fake service fails to start, so in that case nothing after it is created.
    void setUpCoordinator() {
        using namespace std::chrono_literals;
        // A new folder for each setup keeps preferences, recordings and format history from
        // leaking between tests.
        m_dir = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_dir->filePath("prefs.ini"));
        m_settings = std::make_unique<AppSettings>(*m_defaults);
        m_settings->setHasCompletedOnboarding(true);
        m_settings->setProcessingMode(ProcessingMode::online);
        m_settings->setPreferredLanguage(QStringLiteral("en-US"));
        m_settings->setOutputMode(OutputMode::pasteAtCursor);
        m_store = std::make_unique<RecordingsStore>(m_dir->path());
        // The store is switched to the same user that m_user reports below, so the coordinator
        // starts with account and store in agreement.
        m_store->switchUser(kUser);
        m_history = std::make_unique<FormatHistoryStore>(m_dir->path(), m_historyClock);
        m_fake = std::make_unique<FakeMurvaneService>();
        QVERIFY(m_fake->start());
        // Equal to the initial m_token, which the coordinator gets through account.accessToken.
        // Changing only one of them makes the two sides differ.
        m_fake->setAccessToken(QStringLiteral("token"));
        m_fake->setKeepUploadBodies(true);
        // This override lives outside the fixture and would outlast it, which is why
        // tearDownCoordinator() clears it.
        MRVEndpoints::apiBaseOverride() = m_fake->baseUrl();
        m_api = std::make_unique<MurvaneAPI>();
        m_timers = std::make_unique<ManualTimers>();
        // One grabber serves both the global shortcuts and the coordinator's Escape key, so a test
        // sees the grabs of both in one place.
        m_grabber = std::make_unique<FakeHotkeyGrabber>();
        m_shortcuts = std::make_unique<GlobalShortcuts>(*m_grabber, *m_defaults);
        m_keys = std::make_unique<SelectionKeySynthesizer>();
        m_clipboardChanges = std::make_unique<ClipboardChangeCounter>();
        m_front = kEditor;
        // The listener asks for the front window through the same m_front that
        // platform.formats.frontmost returns, so both follow a single assignment in a test.
        m_pasteListener =
            std::make_unique<PasteListener>(new FakeKeyMonitor, *m_clipboardChanges,
                                            FrontWindow::system(), [this] { return m_front; });
        m_capture = std::make_unique<FakeAudioCapture>();
        m_capture->sourceFile = TestSupport::testData("speech-en-11s.wav");
        m_presenter = std::make_unique<FakeActivityPresenter>();
        m_notifications = std::make_unique<RecordingNotificationPoster>();
        m_user = kUser;
        m_token = QStringLiteral("token");
        // Qt Test runs all test functions on one object, so counters and flags must be put back by
        // hand. Without this, a second test would start with the first one's sounds and monitors
        // counted.
        m_sounds = 0;
        m_keyMonitorsMade = 0;
        // Shared with the Whisper service, so the factory stays available to the test even after
        // the service is reset.
        m_recognizers = std::make_shared<FakeWhisperRecognizerFactory>();
        m_whisper = std::make_unique<LocalWhisperService>(
            std::make_shared<FakeWhisperModelSource>(), m_recognizers);
        m_indic.calls = 0;
        m_indicInstalled = false;

        AccountAccess account;
        account.signedInUserID = [this] { return m_user; };
        account.accessToken = [this] { return m_token; };
        CoordinatorPlatform platform;
        platform.timers = m_timers.get();
        platform.escapeGrabber = m_grabber.get();
        platform.shortcuts = m_shortcuts.get();
        // The coordinator's side chooses the parent; the fixture keeps only a QPointer to the
        // latest monitor, which turns null when that monitor is destroyed. The count shows how
        // many were made, even those already gone.
        platform.makeKeyMonitor = [this](QObject* parent) {
            ++m_keyMonitorsMade;
            m_keyMonitor = new FakeKeyMonitor(parent);
            return m_keyMonitor.data();
        };
        platform.formats.api = m_api.get();
        platform.formats.keys = m_keys.get();
        platform.formats.clipboardChanges = m_clipboardChanges.get();
        platform.formats.frontmost = [this] { return m_front; };
        platform.capture = m_capture.get();
        platform.pasteListener = m_pasteListener.get();
        platform.notePollInterval = 20ms;
        platform.playCompletionSound = [this] { ++m_sounds; };
        m_pasteFallbackAlert = std::make_unique<FakePasteFallbackAlert>();
        platform.pasteFallbackAlert = m_pasteFallbackAlert.get();
        platform.offline.whisper = m_whisper.get();
        platform.offline.indic = &m_indic;
        // Read at call time, so a test can set m_indicInstalled after setup. Whisper models, by
        // contrast, are reported as installed whichever one is asked for.
        platform.offline.indicInstalled = [this] { return m_indicInstalled; };
        platform.offline.whisperInstalled = [](WhisperKitModel) { return true; };
        m_coordinator =
            std::make_unique<AppCoordinator>(*m_settings, *m_store, *m_history, account, platform);
        m_coordinator->setActivityPresenter(m_presenter.get());
    }

    void tearDownCoordinator() {
        // The coordinator goes first because it holds pointers to the objects below and callbacks
        // into this fixture.
        m_coordinator.reset();
        m_whisper.reset();
        m_notifications.reset();
        m_shortcuts.reset();
        // Done after the coordinator is gone, so it can no longer be using these files, and while
        // m_capture still exists to list them.
        for (const QString& path : std::as_const(m_capture->handedOut))
            QFile::remove(path);
        m_api.reset();
        m_fake.reset();
        // Otherwise later code in the process would be pointed at the address of a server that has
        // been destroyed.
        MRVEndpoints::apiBaseOverride().reset();
    }

    const DisplayPhase& pillPhase() const { return m_coordinator->activityState().phase(); }
    QStringList notificationBodies() const {
        QStringList bodies;
        for (const LocalNotification& notification : std::as_const(m_notifications->posted))
            bodies.append(notification.body);
        return bodies;
    }
    // Waits in a nested event loop, so timers, sockets and queued signals keep being served until
    // the task finishes. run() is the counterpart for tasks without a result.
    template <typename T> T await(QCoro::Task<T> task) { return QCoro::waitFor(std::move(task)); }
    void run(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }

    // Records and stops one dictation, returning when its run has ended.
    void dictate() {
        // Recording must have begun before it is ended: if the phase check fails, QCOMPARE returns
        // from dictate() and endRecordingAndProcess() is not called.
        run(m_coordinator->beginRecording());
        QCOMPARE(m_coordinator->phase(), AppPhase::recording());
        run(m_coordinator->endRecordingAndProcess());
    }
    StoredRecording onlyRecording() const {
        // QCOMPARE contains a bare return, which does not compile in a function that returns a
        // value, hence the lambda. A failure leaves only the lambda: with two recordings the test
        // is marked failed and the first one is still returned.
        [&] { QCOMPARE(m_store->recordings().size(), 1); }();
        return m_store->recordings().constFirst();
    }
    // A copy of the shared English speech, stored as a recorded dictation.
    StoredRecording storedCopy(std::optional<double> duration = std::nullopt) {
        // The result of ingest() is dereferenced unchecked, so this needs the test file to be
        // present and the import to succeed.
        return *m_store->ingest(TestSupport::testData("speech-en-11s.wav"),
                                RecordingSource::recorded, duration, false);
    }

    // Declared first and therefore destroyed last, so the folder outlives the stores that were
    // given its path.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<RecordingsStore> m_store;
    std::unique_ptr<FormatHistoryStore> m_history;
    // The clock by which the format history expires runs; set before setUpCoordinator().
    FormatHistoryStore::Clock m_historyClock = &QDateTime::currentDateTimeUtc;
    std::unique_ptr<FakeMurvaneService> m_fake;
    std::unique_ptr<MurvaneAPI> m_api;
    std::unique_ptr<ManualTimers> m_timers;
    std::unique_ptr<FakeHotkeyGrabber> m_grabber;
    std::unique_ptr<GlobalShortcuts> m_shortcuts;
    std::unique_ptr<SelectionKeySynthesizer> m_keys;
    std::unique_ptr<ClipboardChangeCounter> m_clipboardChanges;
    std::unique_ptr<PasteListener> m_pasteListener;
    std::unique_ptr<FakePasteFallbackAlert> m_pasteFallbackAlert;
    std::unique_ptr<FakeAudioCapture> m_capture;
    std::unique_ptr<FakeActivityPresenter> m_presenter;
    std::unique_ptr<RecordingNotificationPoster> m_notifications;
    std::shared_ptr<FakeWhisperRecognizerFactory> m_recognizers;
    std::unique_ptr<LocalWhisperService> m_whisper;
    FailingIndicEngine m_indic;
    bool m_indicInstalled = false;
    // Declared after the objects it points to, but before m_user, m_token and m_front, which its
    // callbacks read. The explicit reset in tearDownCoordinator() ends it while those still exist.
    std::unique_ptr<AppCoordinator> m_coordinator;
    QPointer<FakeKeyMonitor> m_keyMonitor; // the Escape monitor of other applications' keys
    int m_keyMonitorsMade = 0;
    std::optional<QString> m_user;
    std::optional<QString> m_token;
    std::optional<DeliveryDestination> m_front;
    int m_sounds = 0;
};
