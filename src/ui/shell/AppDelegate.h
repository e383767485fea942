#pragma once

#include <QDateTime>
#include <QObject>

#include <memory>

class AccountService;
class AppCoordinator;
class AppWindows;
class LocalWhisperService;
class MenuBarBridge;
class MenuBarController;
class MicrophonePermission;
class MurvaneAPI;
class QNetworkAccessManager;
class RecordingActivityWindow;
class SingleInstance;
class UpdateChecker;
class UpdaterService;
struct WindowContext;

// The application itself: the launch sequence, applying each sign-in state (whose data is
// shown, whether the shortcuts are live, which windows are open), the return to the
// foreground, a second start (reopen or sign-in link). Lives for the whole process.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    static constexpr int profileRefreshMinIntervalSeconds = 30;

    AppDelegate(SingleInstance& instance, AccountService& account, MurvaneAPI& api,
                QObject* parent = nullptr);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    void applicationDidBecomeActive();
    // A start while running with no link: the transcripts window when nothing is visible.
    void applicationShouldHandleReopen();
    void handleAuthStateChange();

    AppCoordinator* coordinator() const { return m_coordinator.get(); }
    AppWindows& windows() const { return *m_windows; }
    // The services every window gets; none before launching has finished.
    const WindowContext* windowContext() const { return m_context.get(); }

private:
    void observeAuthState();

    SingleInstance& m_instance;
    AccountService& m_account;
    MurvaneAPI& m_api;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<UpdateChecker> m_updateChecker;
    std::unique_ptr<UpdaterService> m_updater;
    std::unique_ptr<LocalWhisperService> m_whisper;
    std::unique_ptr<MicrophonePermission> m_microphone;
    std::unique_ptr<AppWindows> m_windows;
    std::unique_ptr<AppCoordinator> m_coordinator;
    std::unique_ptr<WindowContext> m_context;
    std::unique_ptr<RecordingActivityWindow> m_pill;
    std::unique_ptr<MenuBarBridge> m_menuBridge;
    std::unique_ptr<MenuBarController> m_menuBar;
    QDateTime m_lastProfileRefreshAt; // invalid: never, so the first activation refreshes
    bool m_authStateApplyQueued = false;
};
