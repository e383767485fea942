#pragma once

#include "app/MenuBarEnvironment.h"

class AccountService;
class AppCoordinator;
class UpdaterService;

// What the status item reads and calls, gathered from the coordinator, the settings model,
// the account, the microphones, the language catalogue and the updater.
class MenuBarBridge : public MenuBarEnvironment {
public:
    MenuBarBridge(AppCoordinator& coordinator, AccountService& account, UpdaterService& updater);

    AppPhase phase() const override;
    bool hasCompletedOnboarding() const override;
    StatusMenuModel::Input menuInput() const override;
    void toggleRecording() override;
    void cancelInFlight() override;
    void signIn() override;
    void checkForUpdates() override;
    void quit() override;
    void setPreferredLanguage(const std::optional<QString>& code) override;
    void setSelectedMicrophoneUID(const std::optional<QString>& uniqueID) override;
    void setProcessingMode(ProcessingMode mode) override;

private:
    AppCoordinator& m_coordinator;
    AccountService& m_account;
    UpdaterService& m_updater;
};
