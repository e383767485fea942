/*
 * Builds a full set of window services inside one temporary folder and holds them for the life of
 * the object. The constructor either takes the caller's account service and client or starts a
 * fake cloud service and builds its own, then wires the fakes into the coordinator and gathers
 * everything in a WindowContext. The coordinator learns who is signed in through callbacks that
 * read the user kept in Parts, which switchUser() changes together with the stores. The destructor
 * takes the objects down in the opposite order of their dependencies.
 */
#include "support/TestWindowContext.h"

#include "account/AccountService.h"
#include "account/PromptCatalog.h"
#include "app/AppCoordinator.h"
#include "app/AppSettings.h"
#include "app/GlobalShortcuts.h"
#include "app/UpdateChecker.h"
#include "app/UpdaterService.h"
#include "app/WindowContext.h"
#include "core/UserDefaults.h"
#include "delivery/AppIconCache.h"
#include "delivery/PasteListener.h"
#include "fakes/FailingIndicEngine.h"
#include "fakes/FakeActivityPresenter.h"
#include "fakes/FakeAudioCapture.h"
#include "fakes/FakeHotkeyGrabber.h"
#include "fakes/FakeKeyMonitor.h"
#include "fakes/FakeKeySynthesizer.h"
#include "fakes/FakeMicrophonePermission.h"
#include "fakes/FakeMurvaneService.h"
#include "fakes/FakePasteFallbackAlert.h"
#include "fakes/FakeWhisperModelSource.h"
#include "fakes/FakeWhisperRecognizer.h"
#include "fakes/RecordingNotificationPoster.h"
#include "platform/ClipboardChangeCounter.h"
#include "platform/FrontWindow.h"
#include "service/MRVEndpoints.h"
#include "service/MurvaneAPI.h"
#include "stores/FormatHistoryStore.h"
#include "stores/RecordingsStore.h"
#include "support/TestSupport.h"
#include "transcription/IndicModelInstaller.h"
#include "transcription/LocalWhisperService.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QVersionNumber>

// Members are built top to bottom and destroyed in reverse, so their order matters: `home` comes
// first because the paths below are made from it, and its folder goes last. `defaults` must stay
// above `settings` and `shortcuts`, and `clipboardChanges` above `pasteListener`.
struct TestWindowContext::Parts {
    QTemporaryDir home;
    // Stays true when the caller brings its own account, since no service is started then.
    bool started = true;
    std::optional<QString> user;
    UserDefaults defaults{home.filePath(QStringLiteral("prefs.ini"))};
    AppSettings settings{defaults};
    RecordingsStore recordings{home.path()};
    FormatHistoryStore formatHistory{home.path()};
    AppIconCache appIcons{home.filePath(QStringLiteral("icons"))};

    // These four stay empty when the caller brings its own account; `api` and `account` below
    // point to whichever pair is in use and own nothing.
    std::unique_ptr<FakeMurvaneService> service;
    std::unique_ptr<MurvaneAPI> ownApi;
    std::unique_ptr<PromptCatalog> ownCatalog;
    std::unique_ptr<AccountService> ownAccount;
    MurvaneAPI* api = nullptr;
    AccountService* account = nullptr;

    FakeHotkeyGrabber grabber;
    GlobalShortcuts shortcuts{grabber, defaults};
    FakeMicrophonePermission microphone;
    FakeKeySynthesizer keys;
    RecordingNotificationPoster notifications;
    ClipboardChangeCounter clipboardChanges;
    PasteListener pasteListener{new FakeKeyMonitor, clipboardChanges, FrontWindow::system(),
                                [] { return std::optional<DeliveryDestination>(); }};
    FakeAudioCapture capture;
    FakePasteFallbackAlert pasteFallbackAlert;
    FakeActivityPresenter presenter;
    LocalWhisperService whisper{std::make_shared<FakeWhisperModelSource>(),
                                std::make_shared<FakeWhisperRecognizerFactory>()};
    FailingIndicEngine indic;
    IndicModelInstaller indicInstaller{QUrl(QStringLiteral("http://127.0.0.1:9/indic")),
                                       home.filePath(QStringLiteral("indic"))};
    QNetworkAccessManager network;
    UpdateChecker updateChecker{network,
                                QUrl::fromLocalFile(home.filePath(QStringLiteral("update-feed"))),
                                QVersionNumber(1, 0)};
    std::unique_ptr<UpdaterService> updater;
    std::unique_ptr<AppCoordinator> coordinator;
    std::unique_ptr<WindowContext> context;
};

TestWindowContext::TestWindowContext()
    : TestWindowContext(Options{.user = defaultUser}) {}

TestWindowContext::TestWindowContext(const Options& options)
    : d(std::make_unique<Parts>()) {
    // Only `account` decides the branch below, and Q_ASSERT is compiled out of release builds, so
    // callers must keep to both or neither.
    Q_ASSERT((options.account == nullptr) == (options.api == nullptr));
    if (options.account) {
        d->account = options.account;
        d->api = options.api;
    } else {
        d->service = std::make_unique<FakeMurvaneService>();
        // A failed start does not stop the construction; ready() reports it afterwards.
        d->started = d->service->start();
        if (d->started) {
            d->service->setAccessToken(QStringLiteral("token"));
            // The override lives outside this object, so the destructor has to clear it. Two
            // contexts with services of their own would share it: the later one sets it for both.
            MRVEndpoints::apiBaseOverride() = d->service->baseUrl();
        }
        d->ownApi = std::make_unique<MurvaneAPI>();
        // Each object is built over the ones before it: client, catalog, then account service.
        d->ownCatalog = std::make_unique<PromptCatalog>(*d->ownApi);
        d->ownAccount = std::make_unique<AccountService>(*d->ownApi, *d->ownCatalog);
        d->api = d->ownApi.get();
        d->account = d->ownAccount.get();
    }
    d->capture.sourceFile = TestSupport::testData(QStringLiteral("speech-en-11s.wav"));
    d->updater = std::make_unique<UpdaterService>(d->updateChecker, d->settings);

    AccountAccess access;
    // The callbacks look the user up at each call, so a later switchUser() takes effect without
    // building a new coordinator. They hold a plain pointer to Parts, which outlives the
    // coordinator.
    access.signedInUserID = [parts = d.get()] { return parts->user; };
    access.accessToken = [parts = d.get()] {
        // The same token the fake service was given above; without a user there is none.
        return parts->user ? std::optional<QString>(QStringLiteral("token")) : std::nullopt;
    };
    CoordinatorPlatform platform;
    platform.escapeGrabber = &d->grabber;
    platform.shortcuts = &d->shortcuts;
    platform.makeKeyMonitor = [](QObject* parent) { return new FakeKeyMonitor(parent); };
    platform.formats.api = d->api;
    platform.formats.catalog = &d->account->promptCatalog();
    platform.formats.keys = &d->keys;
    platform.formats.clipboardChanges = &d->clipboardChanges;
    platform.formats.frontmost = [] { return std::optional<DeliveryDestination>(); };
    platform.capture = &d->capture;
    platform.microphone = &d->microphone;
    platform.pasteListener = &d->pasteListener;
    platform.playCompletionSound = [] {};
    platform.pasteFallbackAlert = &d->pasteFallbackAlert;
    platform.offline.whisper = &d->whisper;
    platform.offline.indic = &d->indic;
    // The Indic engine counts as not installed, while each Whisper model counts as installed.
    platform.offline.indicInstalled = [] { return false; };
    platform.offline.whisperInstalled = [](WhisperKitModel) { return true; };
    d->coordinator = std::make_unique<AppCoordinator>(d->settings, d->recordings, d->formatHistory,
                                                      access, platform);
    d->coordinator->setActivityPresenter(&d->presenter);
    d->settings.setHasCompletedOnboarding(true);
    d->settings.setProcessingMode(ProcessingMode::online);
    // Also needed without a user: it puts the stores and the format settings on "nobody".
    switchUser(options.user);

    // Comes last because it dereferences the coordinator, the updater and the account chosen
    // above. The prompts come from that account, so a caller's own catalog is the one windows see.
    d->context = std::make_unique<WindowContext>(WindowContext{
        .settings = d->settings,
        .recordings = d->recordings,
        .formatHistory = d->formatHistory,
        .coordinator = *d->coordinator,
        .formats = d->coordinator->formats(),
        .account = *d->account,
        .api = *d->api,
        .prompts = d->account->promptCatalog(),
        .whisper = d->whisper,
        .indicInstaller = d->indicInstaller,
        .microphone = d->microphone,
        .keys = d->keys,
        .shortcuts = d->shortcuts,
        .updater = *d->updater,
        .appIcons = d->appIcons,
        .notifications = d->notifications,
    });
}

// The context goes first, then the coordinator and the updater, while the fakes and stores they
// were given still exist.
TestWindowContext::~TestWindowContext() {
    d->context.reset();
    d->coordinator.reset();
    d->updater.reset();
    // Removed only once the coordinator that was given this capture is gone. A file that no longer
    // exists just makes the removal return false, which is ignored.
    for (const QString& path : std::as_const(d->capture.handedOut))
        QFile::remove(path);
    // With a caller's account nothing here runs, so its objects and the endpoint override stay as
    // they were.
    if (d->service) {
        d->ownAccount.reset();
        d->ownCatalog.reset();
        d->ownApi.reset();
        d->service.reset();
        MRVEndpoints::apiBaseOverride().reset();
    }
}

bool TestWindowContext::ready() const {
    // With a caller's account this comes down to whether the temporary folder could be created.
    return d->home.isValid() && d->started;
}

const WindowContext& TestWindowContext::context() const {
    return *d->context;
}

QString TestWindowContext::home() const {
    return d->home.path();
}

QString TestWindowContext::updateFeedPath() const {
    // Must name the same file as the URL given to `updateChecker`.
    return d->home.filePath(QStringLiteral("update-feed"));
}

void TestWindowContext::switchUser(const std::optional<QString>& user) {
    // Set before the stores switch, so whatever asks for the user during the switch already gets
    // the new one. The coordinator is not called: after switching to nobody, both its callbacks
    // return nothing.
    d->user = user;
    d->recordings.switchUser(user);
    d->formatHistory.switchUser(user);
    d->settings.switchFormatUser(user);
}

AppSettings& TestWindowContext::settings() const {
    return d->settings;
}
RecordingsStore& TestWindowContext::recordings() const {
    return d->recordings;
}
FormatHistoryStore& TestWindowContext::formatHistory() const {
    return d->formatHistory;
}
AppCoordinator& TestWindowContext::coordinator() const {
    return *d->coordinator;
}
GlobalShortcuts& TestWindowContext::shortcuts() const {
    return d->shortcuts;
}
FakeMicrophonePermission& TestWindowContext::microphone() const {
    return d->microphone;
}
FakeKeySynthesizer& TestWindowContext::keys() const {
    return d->keys;
}
RecordingNotificationPoster& TestWindowContext::notifications() const {
    return d->notifications;
}
FakeMurvaneService* TestWindowContext::service() const {
    // Not null even when the service failed to start.
    return d->service.get();
}
