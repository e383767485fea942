#pragma once

#include "app/UpdateChecker.h"

#include <QObject>
#include <QTimer>

class AppSettings;

// Runs the update checks: one at launch and then daily while automatic checks are on (they
// follow the "checkForUpdatesAutomatically" setting), and one whenever the user asks.
class UpdaterService : public QObject {
    Q_OBJECT
public:
    static constexpr int checkIntervalMs = 24 * 60 * 60 * 1000;

    // Starts the updater: automatic checks take the setting's value now and on every change.
    UpdaterService(UpdateChecker& checker, AppSettings& settings, QObject* parent = nullptr);

    bool automaticallyChecksForUpdates() const { return m_schedule.isActive(); }

    // A check the user asked for (menu, settings window); runs whatever the setting says.
    void checkForUpdates();

signals:
    // After every check. Automatic checks report only a newer version.
    void checkFinished(const UpdateChecker::Result& result, bool userInitiated);

private:
    void setAutomaticallyChecksForUpdates(bool enabled);
    QCoro::Task<> runCheck(bool userInitiated);

    UpdateChecker& m_checker;
    AppSettings& m_settings;
    QTimer m_schedule; // runs while automatic checks are on
    int m_checksRunning = 0;
};
