#pragma once

#include "app/MenuBarEnvironment.h"

#include <QStringList>

// A stand-in for the coordinator, settings, account and updater behind the status item: its
// phase and menu input are set by the test, and every call is recorded as a line of text
// ("toggleRecording", "language:fr", "microphone:none", "mode:online", ...).
class FakeMenuBarEnvironment : public MenuBarEnvironment {
public:
    AppPhase currentPhase;
    bool onboardingComplete = true;
    StatusMenuModel::Input input;
    QStringList calls;

    mutable int phaseReads = 0; // how often the phase was asked for

    AppPhase phase() const override {
        ++phaseReads;
        return currentPhase;
    }
    bool hasCompletedOnboarding() const override { return onboardingComplete; }
    StatusMenuModel::Input menuInput() const override;

    void toggleRecording() override { calls << QStringLiteral("toggleRecording"); }
    void cancelInFlight() override { calls << QStringLiteral("cancelInFlight"); }
    void signIn() override { calls << QStringLiteral("signIn"); }
    void checkForUpdates() override { calls << QStringLiteral("checkForUpdates"); }
    void quit() override { calls << QStringLiteral("quit"); }
    void setPreferredLanguage(const std::optional<QString>& code) override;
    void setSelectedMicrophoneUID(const std::optional<QString>& uniqueID) override;
    void setProcessingMode(ProcessingMode mode) override;
};
