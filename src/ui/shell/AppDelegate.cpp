#include "ui/shell/AppDelegate.h"

#include "account/AccountService.h"
#include "account/DeepLinkHandler.h"
#include "account/KeychainStore.h"
#include "app/AppCoordinator.h"
#include "app/AppSettings.h"
#include "app/GlobalShortcuts.h"
#include "app/RefinePreferenceSync.h"
#include "app/UpdateChecker.h"
#include "app/UpdaterService.h"
#include "app/WindowContext.h"
#include "audio/TemporaryAudio.h"
#include "core/BuildConfig.h"
#include "delivery/AppIconCache.h"
#include "platform/KeySynthesizer.h"
#include "platform/SingleInstance.h"
#include "platform/SystemMicrophonePermission.h"
#include "platform/ToastPresenter.h"
#include "stores/FormatHistoryStore.h"
#include "stores/RecordingsStore.h"
#include "transcription/IndicModelInstaller.h"
#include "transcription/LocalWhisperService.h"
#include "ui/FontLoader.h"
#include "ui/menubar/MenuBarController.h"
#include "ui/pill/RecordingActivityWindow.h"
#include "ui/shell/AppWindows.h"
#include "ui/shell/MenuBarBridge.h"
#include "ui/shell/PasteFallbackDialog.h"
#include "ui/shell/UpdateDialog.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>
#include <QVersionNumber>

namespace {

QCoro::Task<> validateThenApply(AccountService& account, QPointer<AppDelegate> delegate) {
    co_await account.validateOnLaunch();
    if (delegate)
        delegate->handleAuthStateChange();
}

} // namespace

AppDelegate::AppDelegate(SingleInstance& instance, AccountService& account, MurvaneAPI& api,
                         QObject* parent)
    : QObject(parent)
    , m_instance(instance)
    , m_account(account)
    , m_api(api)
    , m_windows(std::make_unique<AppWindows>(account)) {
    connect(&m_instance, &SingleInstance::urlReceived, this,
            [this](const QString& link) { DeepLinkHandler::handle(link, m_account); });
    connect(&m_instance, &SingleInstance::reopenRequested, this,
            &AppDelegate::applicationShouldHandleReopen);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    applicationDidBecomeActive();
            });
}

AppDelegate::~AppDelegate() {
    // The windows go first: they use everything else.
    m_windows.reset();
}

void AppDelegate::applicationDidFinishLaunching() {
    // The regular application with the light palette is set up by main() before this runs.
    FontLoader::registerBundledFonts();
    KeychainStore::purgeLegacyEntries();
    ToastPresenter::requestAuthorizationIfNeeded();

    // Before anything records: what an earlier run left among the temporary audio. Finished
    // dictations go to the first user who signs in, everything else is removed.
    RecordingsStore::shared().keepLeftovers(TemporaryAudio::sweepLeftovers());

    AppSettings& settings = AppSettings::shared();
    m_network = std::make_unique<QNetworkAccessManager>();
    m_updateChecker = std::make_unique<UpdateChecker>(
        *m_network, QUrl(QString::fromLatin1(BuildConfig::updateFeed)),
        QVersionNumber::fromString(QString::fromLatin1(BuildConfig::version)));
    m_updater = std::make_unique<UpdaterService>(*m_updateChecker, settings);
    connect(m_updater.get(), &UpdaterService::checkFinished, this,
            [](const UpdateChecker::Result& result, bool userInitiated) {
                UpdateDialog::present(result, userInitiated);
            });

    AccountService& account = m_account;
    RefinePreferenceSync::install(settings, account, m_api);
    const AccountAccess access = AccountAccess::of(account);
    // One Whisper service and one microphone permission for dictations and every window
    // alike. Probing counts as asking: a user who has not been through the onboarding is
    // asked on its microphone page (or by the first recording), so the permission starts
    // undecided for them.
    m_whisper = LocalWhisperService::createDefault();
    m_microphone = std::make_unique<SystemMicrophonePermission>();
    if (settings.hasCompletedOnboarding())
        m_microphone->request();
    CoordinatorPlatform platform;
    platform.formats.api = &m_api;
    platform.formats.catalog = &account.promptCatalog();
    platform.shortcuts = &GlobalShortcuts::shared();
    platform.microphone = m_microphone.get();
    platform.offline.whisper = m_whisper.get();
    platform.pasteFallbackAlert = &PasteFallbackDialog::shared();
    m_coordinator = std::make_unique<AppCoordinator>(
        settings, RecordingsStore::shared(), FormatHistoryStore::shared(), access, platform);
    m_pill = std::make_unique<RecordingActivityWindow>(m_coordinator->activityState());
    m_coordinator->setActivityPresenter(m_pill.get());
    m_context = std::make_unique<WindowContext>(WindowContext{
        .settings = settings,
        .recordings = RecordingsStore::shared(),
        .formatHistory = FormatHistoryStore::shared(),
        .coordinator = *m_coordinator,
        .formats = m_coordinator->formats(),
        .account = account,
        .api = m_api,
        .prompts = account.promptCatalog(),
        .whisper = *m_whisper,
        .indicInstaller = IndicModelInstaller::shared(),
        .microphone = *m_microphone,
        .keys = KeySynthesizer::system(),
        .shortcuts = GlobalShortcuts::shared(),
        .updater = *m_updater,
        .appIcons = AppIconCache::shared(),
        .notifications = ToastPresenter::poster(),
    });
    m_windows->setContext(m_context.get());

    m_menuBridge = std::make_unique<MenuBarBridge>(*m_coordinator, account, *m_updater);
    // The status item is the last member: it and its openers go before anything they use.
    MenuBarController::Callbacks callbacks;
    callbacks.onOpenSettings = [this] { m_windows->showSettings(SettingsTab::general); };
    callbacks.onOpenOnboarding = [this] { m_windows->showOnboarding(); };
    callbacks.onOpenTranscripts = [this] { m_windows->showTranscripts(); };
    callbacks.onOpenStats = [this] {
        m_windows->showTranscripts();
        m_coordinator->requestStatsPage();
    };
    callbacks.onOpenFormatHistory = [this] {
        m_windows->showTranscripts();
        m_coordinator->requestFormatHistoryPage();
    };
    m_menuBar = std::make_unique<MenuBarController>(*m_menuBridge, callbacks);

    // The observation comes first: the validation sets the stored sign-in at once, before the
    // service answers, and that state must reach the stores and the shortcuts.
    observeAuthState();
    if (!settings.hasCompletedOnboarding())
        m_windows->showOnboarding();
    validateThenApply(m_account, this);
}

void AppDelegate::observeAuthState() {
    // Changes that come in a burst are applied once, with the state current at that moment.
    connect(&m_account, &AccountService::stateChanged, this, [this] {
        if (m_authStateApplyQueued)
            return;
        m_authStateApplyQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_authStateApplyQueued = false;
            handleAuthStateChange();
        });
    });
}

void AppDelegate::handleAuthStateChange() {
    if (!m_coordinator)
        return;
    const AuthState& state = m_account.state();
    AppSettings& settings = m_coordinator->settings();
    switch (state.kind()) {
    case AuthState::Kind::signedOut:
        m_coordinator->store().switchUser(std::nullopt);
        m_coordinator->formatHistoryStore().switchUser(std::nullopt);
        settings.switchFormatUser(std::nullopt);
        m_coordinator->detachHotkeys();
        if (settings.hasCompletedOnboarding())
            m_windows->showSignInWindow();
        break;
    case AuthState::Kind::signedIn:
    case AuthState::Kind::offline: {
        const QString id = state.profile()->id;
        m_coordinator->store().switchUser(id);
        m_coordinator->formatHistoryStore().switchUser(id);
        settings.switchFormatUser(id);
        m_coordinator->reconcileInFlightRecordings();
        m_windows->closeSignInWindow();
        m_coordinator->attachHotkeys();
        m_coordinator->prewarmOfflineModelIfNeeded();
        break;
    }
    case AuthState::Kind::unknown:
    case AuthState::Kind::signingIn:
        break;
    }
}

void AppDelegate::applicationDidBecomeActive() {
    if (m_coordinator)
        m_coordinator->prewarmOfflineModelIfNeeded();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (m_lastProfileRefreshAt.isValid() &&
        m_lastProfileRefreshAt.secsTo(now) < profileRefreshMinIntervalSeconds)
        return;
    m_lastProfileRefreshAt = now; // stamped first: a failed refresh also waits
    m_account.refreshProfile();
}

void AppDelegate::applicationShouldHandleReopen() {
    if (!m_windows->hasVisibleWindow())
        m_windows->showTranscripts();
}
