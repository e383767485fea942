#pragma once

#include "app/SettingsTab.h"

#include <QObject>
#include <QPointer>

#include <memory>

class AccountService;
class OnboardingWindow;
class SettingsWindow;
class SignInWindowController;
class TranscriptsWindow;
class QWidget;
struct WindowContext;

// The application's windows: built on demand, brought to the front when asked for again,
// forgotten when closed so the next request builds them anew. Model downloads started from the
// onboarding belong to this object, so they outlive its window. GUI thread only.
class AppWindows : public QObject {
    Q_OBJECT
public:
    explicit AppWindows(AccountService& account, QObject* parent = nullptr);
    ~AppWindows() override;

    // Until the services are set, every show operation but the sign-in window's does nothing.
    // Every window gets this context; it outlives them all.
    void setContext(const WindowContext* context) { m_context = context; }
    const WindowContext* context() const { return m_context; }

    void showSettings(SettingsTab tab);
    void showOnboarding();
    void showTranscripts();
    // Closes the other windows and shows the sign-in window (one at most).
    void showSignInWindow();
    void closeSignInWindow();

    // The onboarding's finish: attaches the shortcuts, closes the window, forgets it.
    void finishOnboarding();

    QWidget* settingsWindow() const;
    QWidget* onboardingWindow() const;
    QWidget* transcriptsWindow() const;
    QWidget* signInWindow() const;
    bool hasVisibleWindow() const;

private:
    static void bringToFront(QWidget* window);
    void onboardingClosed(QObject* window);

    AccountService& m_account;
    const WindowContext* m_context = nullptr;
    QPointer<SettingsWindow> m_settings;
    QPointer<TranscriptsWindow> m_transcripts;
    QPointer<OnboardingWindow> m_onboarding;
    QObject* m_openOnboarding = nullptr; // identity of the onboarding window closing now
    std::unique_ptr<SignInWindowController> m_signIn;
};
