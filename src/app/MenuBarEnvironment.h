#pragma once

#include "app/AppPhase.h"
#include "app/SettingsEnums.h"
#include "app/StatusMenuModel.h"

#include <QString>

#include <optional>

// What the status item reads and calls: the coordinator's phase and dictation operations, the
// settings model, the sign-in state, the microphones, the language groups and the updater,
// gathered by the application shell. GUI thread only.
class MenuBarEnvironment {
public:
    virtual ~MenuBarEnvironment() = default;

    virtual AppPhase phase() const = 0;
    virtual bool hasCompletedOnboarding() const = 0;
    // Everything the menu shows, read afresh for each menu.
    virtual StatusMenuModel::Input menuInput() const = 0;

    // Starts the coordinator's toggle and returns at once.
    virtual void toggleRecording() = 0;
    virtual void cancelInFlight() = 0;
    // Starts the web sign-in and returns at once; its outcome shows in the sign-in state.
    virtual void signIn() = 0;
    virtual void checkForUpdates() = 0;
    virtual void quit() = 0;

    virtual void setPreferredLanguage(const std::optional<QString>& code) = 0;
    virtual void setSelectedMicrophoneUID(const std::optional<QString>& uniqueID) = 0;
    virtual void setProcessingMode(ProcessingMode mode) = 0;
};
