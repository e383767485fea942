/*
 * Creates the application's windows on demand and keeps at most one of each kind to bring to the
 * front again. Settings, transcripts and onboarding need the window context and are not shown
 * until it is set; the sign-in window needs only the account service. Showing the sign-in window
 * closes the other three. Onboarding is also watched for its end, because finishing it and closing
 * it early have different effects on dictation.
 */
#include "ui/shell/AppWindows.h"

#include "account/AccountService.h"
#include "app/AppCoordinator.h"
#include "app/AppSettings.h"
#include "app/WindowContext.h"
#include "ui/onboarding/OnboardingWindow.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/signin/KeyableBorderlessWindow.h"
#include "ui/signin/SignInWindowController.h"
#include "ui/transcripts/TranscriptsWindow.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

AppWindows::AppWindows(AccountService& account, QObject* parent)
    : QObject(parent)
    , m_account(account) {}

AppWindows::~AppWindows() {
    // The windows are created without a parent, so they are deleted by hand; deleting a null
    // pointer does nothing. The context must still be alive, since destroying an open onboarding
    // window calls onboardingClosed().
    for (QWidget* window : {settingsWindow(), onboardingWindow(), transcriptsWindow()})
        delete window;
}

// Shown first, because only a visible window can be made the active one.
void AppWindows::bringToFront(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

void AppWindows::showSettings(SettingsTab tab) {
    if (!m_context)
        return;
    if (m_settings) {
        bringToFront(m_settings); // an open window keeps the pane it shows
        return;
    }
    m_settings = new SettingsWindow(*m_context, tab);
    m_settings->setAttribute(Qt::WA_DeleteOnClose); // closed is forgotten: rebuilt on next ask
    bringToFront(m_settings);
}

void AppWindows::showTranscripts() {
    if (!m_context)
        return;
    // A window that still exists is shown again instead of being built a second time.
    if (m_transcripts) {
        bringToFront(m_transcripts);
        return;
    }
    m_transcripts = new TranscriptsWindow(
        *m_context, {
                        .openSettings = [this] { showSettings(SettingsTab::general); },
                        .manageFormats = [this] { showSettings(SettingsTab::formats); },
                        .openUrl = {},
                    });
    bringToFront(m_transcripts);
}

void AppWindows::showOnboarding() {
    if (!m_context)
        return;
    if (m_onboarding) {
        bringToFront(m_onboarding);
        return;
    }
    m_onboarding = new OnboardingWindow(*m_context, *this, [this] { finishOnboarding(); });
    // Marks the window whose destruction counts as closed by the user.
    m_openOnboarding = m_onboarding;
    connect(m_onboarding, &QObject::destroyed, this,
            [this](QObject* window) { onboardingClosed(window); });
    // Lines up the two centres: on a free area of 1920 x 1040 at the origin, a 600 x 400 window
    // goes to (959 - 299, 519 - 199) = (660, 320).
    m_onboarding->move(m_onboarding->screen()->availableGeometry().center() -
                       m_onboarding->rect().center());
    bringToFront(m_onboarding);
}

// Clears m_openOnboarding before close(), so that onboardingClosed() finds no match and returns
// early if the window is destroyed by it.
void AppWindows::finishOnboarding() {
    if (m_context)
        m_context->coordinator.attachHotkeys();
    m_openOnboarding = nullptr; // closed by the finish: the try-it flag stays as it is
    if (m_onboarding)
        m_onboarding->close();
    m_onboarding = nullptr;
}

// By the time destroyed is emitted only the QObject part is left, so the pointer is compared and
// not used otherwise.
void AppWindows::onboardingClosed(QObject* window) {
    // The user closed it: dictations are refused again until onboarding is complete.
    if (window != m_openOnboarding)
        return;
    m_openOnboarding = nullptr;
    if (m_context)
        m_context->coordinator.setOnboardingTryItActive(false);
}

void AppWindows::showSignInWindow() {
    for (QWidget* window : {settingsWindow(), transcriptsWindow(), onboardingWindow()}) {
        if (window)
            window->close();
    }
    // A second request while signing in keeps the running controller and shows it again.
    if (!m_signIn)
        m_signIn = std::make_unique<SignInWindowController>(m_account, [this] {
            // Called from inside the controller: let it return first.
            QTimer::singleShot(0, this, [this] { closeSignInWindow(); });
        });
    m_signIn->show();
}

// Also called when no sign-in window was opened, as for a stored sign-in at launch; it then does
// nothing. The window is closed before the controller that provides it is destroyed.
void AppWindows::closeSignInWindow() {
    if (m_signIn && m_signIn->window())
        m_signIn->window()->close();
    m_signIn.reset();
}

QWidget* AppWindows::settingsWindow() const {
    return m_settings;
}
QWidget* AppWindows::onboardingWindow() const {
    return m_onboarding;
}
QWidget* AppWindows::transcriptsWindow() const {
    return m_transcripts;
}
QWidget* AppWindows::signInWindow() const {
    return m_signIn ? m_signIn->window() : nullptr;
}

bool AppWindows::hasVisibleWindow() const {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // The activity pill is a tool window and does not count.
        const Qt::WindowType type = window->windowType();
        // Looks at all top-level widgets, so dialogs opened elsewhere count too. A minimized
        // window does not, so a reopen request then brings up the transcripts.
        if (window->isVisible() && !window->isMinimized() &&
            (type == Qt::Window || type == Qt::Dialog))
            return true;
    }
    return false;
}
