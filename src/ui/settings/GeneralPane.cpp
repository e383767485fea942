/*
 * Builds the pane of app-level preferences in its constructor and keeps no state of its own. Each
 * toggle is made from the getter, setter and change signal of one setting, so the choices live in
 * the settings object and not in the pane. The last row differs: its button calls straight into
 * the updater service, which is borrowed from the window context and has to outlive the pane.
 */
#include "ui/settings/GeneralPane.h"

#include "app/UpdaterService.h"
#include "app/WindowContext.h"
#include "ui/kit/MRVButton.h"
#include "ui/settings/BoundControls.h"
#include "ui/settings/SettingsRow.h"
#include "ui/settings/SettingsSection.h"

GeneralPane::GeneralPane(const WindowContext& context, QWidget* parent)
    : SettingsPane(QStringLiteral("General"), QStringLiteral("Startup and app-level preferences."),
                   parent) {
    AppSettings& s = context.settings;
    using BoundControls::toggle;

    SettingsSection* system = addSection(QStringLiteral("System"));
    // The three member pointers must belong to the same setting; a mix could show one preference
    // while changing another.
    system->addWidget(
        new SettingsRow(QStringLiteral("Launch at login"),
                        QStringLiteral("Open Murvane when you sign in to your computer."),
                        toggle(s, &AppSettings::launchAtLogin, &AppSettings::setLaunchAtLogin,
                               &AppSettings::launchAtLoginChanged),
                        {}));
    // The `last` flag marks the closing row of a section, so it has to move when a row is added
    // below this one.
    system->addWidget(new SettingsRow(
        QStringLiteral("System tray icon"), QStringLiteral("Quick access from the system tray."),
        toggle(s, &AppSettings::menuBarIconEnabled, &AppSettings::setMenuBarIconEnabled,
               &AppSettings::menuBarIconEnabledChanged),
        {.last = true}));

    SettingsSection* feedback = addSection(QStringLiteral("Feedback"));
    feedback->addWidget(new SettingsRow(
        QStringLiteral("Sound on start & stop"),
        QStringLiteral("Subtle chime when dictation begins or ends."),
        toggle(s, &AppSettings::playSoundOnComplete, &AppSettings::setPlaySoundOnComplete,
               &AppSettings::playSoundOnCompleteChanged),
        {}));
    feedback->addWidget(new SettingsRow(
        QStringLiteral("Show notification when transcription completes"),
        QStringLiteral("Surface a notification banner alongside the activity pill."),
        toggle(s, &AppSettings::showNotificationOnComplete,
               &AppSettings::setShowNotificationOnComplete,
               &AppSettings::showNotificationOnCompleteChanged),
        {}));
    feedback->addWidget(new SettingsRow(
        QStringLiteral("Check for updates automatically"),
        QStringLiteral("Checks in the background; you'll always see release notes and confirm "
                       "before anything installs."),
        toggle(s, &AppSettings::checkForUpdatesAutomatically,
               &AppSettings::setCheckForUpdatesAutomatically,
               &AppSettings::checkForUpdatesAutomaticallyChanged),
        {}));
    // The click handler captures this reference, which stands for the service itself and not for a
    // local variable, so it stays valid after the constructor returns.
    UpdaterService& updater = context.updater;
    feedback->addWidget(new SettingsRow(
        QStringLiteral("Check for updates now"),
        QStringLiteral("Manually check for a newer version right away."),
        new MRVButton(QStringLiteral("Check Now"), [&updater] { updater.checkForUpdates(); }),
        {.last = true}));
}
