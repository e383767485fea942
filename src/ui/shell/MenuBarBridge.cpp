/*
 * Adapts the coordinator, its settings, the account and the updater to the interface the status
 * menu uses. The bridge keeps references and no state of its own, so the three objects passed in
 * must outlive it and every answer is read at the time of the call. Reads are gathered into one
 * input value, while commands go straight to the object that owns the work. Settings are read and
 * written through the same coordinator settings object.
 */
#include "ui/shell/MenuBarBridge.h"

#include "account/AccountService.h"
#include "app/AppCoordinator.h"
#include "app/AppSettings.h"
#include "app/UpdaterService.h"
#include "audio/MicrophoneCatalog.h"
#include "core/LanguageCatalog.h"

#include <QCoreApplication>

MenuBarBridge::MenuBarBridge(AppCoordinator& coordinator, AccountService& account,
                             UpdaterService& updater)
    : m_coordinator(coordinator)
    , m_account(account)
    , m_updater(updater) {}

AppPhase MenuBarBridge::phase() const {
    return m_coordinator.phase();
}

bool MenuBarBridge::hasCompletedOnboarding() const {
    return m_coordinator.settings().hasCompletedOnboarding();
}

// Builds a fresh value on each call, nothing cached here: a microphone list or language choice
// that changed since the last call shows up only when the input is requested again.
StatusMenuModel::Input MenuBarBridge::menuInput() const {
    const AppSettings& settings = m_coordinator.settings();
    StatusMenuModel::Input input;
    input.signedIn = m_account.state().isSignedIn();
    input.phase = m_coordinator.phase();
    input.preferredLanguage = settings.preferredLanguage();
    input.activeLanguageCodes = settings.activeLanguageCodes();
    input.selectedMicrophoneUID = settings.selectedMicrophoneUID();
    input.processingMode = settings.processingMode();
    input.microphones = MicrophoneCatalog::availableMicrophones();
    input.englishLanguages = LanguageCatalog::english();
    input.indianLanguages = LanguageCatalog::indian();
    input.europeanLanguages = LanguageCatalog::european();
    return input;
}

void MenuBarBridge::toggleRecording() {
    m_coordinator.toggleRecording();
}

void MenuBarBridge::cancelInFlight() {
    m_coordinator.cancelInFlight();
}

// The result of the attempt is dropped here, so this path reports no failure itself;
// SignInWindowContent::startSignIn awaits it and shows the message.
void MenuBarBridge::signIn() {
    m_account.signIn();
}

void MenuBarBridge::checkForUpdates() {
    m_updater.checkForUpdates();
}

void MenuBarBridge::quit() {
    QCoreApplication::quit();
}

void MenuBarBridge::setPreferredLanguage(const std::optional<QString>& code) {
    m_coordinator.settings().setPreferredLanguage(code);
}

void MenuBarBridge::setSelectedMicrophoneUID(const std::optional<QString>& uniqueID) {
    m_coordinator.settings().setSelectedMicrophoneUID(uniqueID);
}

void MenuBarBridge::setProcessingMode(ProcessingMode mode) {
    m_coordinator.settings().setProcessingMode(mode);
}
