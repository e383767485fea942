/*
 * Runs update checks from two sources, a repeating timer and the user, through one coroutine that
 * reports by signal. The timer's active state doubles as the record of whether automatic checks
 * are on, so no separate flag can disagree with it.
 */
#include "app/UpdaterService.h"

#include "app/AppSettings.h"

#include <QPointer>

UpdaterService::UpdaterService(UpdateChecker& checker, AppSettings& settings, QObject* parent)
    : QObject(parent)
    , m_checker(checker)
    , m_settings(settings) {
    m_schedule.setInterval(checkIntervalMs);
    connect(&m_schedule, &QTimer::timeout, this, [this] { runCheck(false); });
    setAutomaticallyChecksForUpdates(m_settings.checkForUpdatesAutomatically());
    connect(&m_settings, &AppSettings::checkForUpdatesAutomaticallyChanged, this, [this] {
        setAutomaticallyChecksForUpdates(m_settings.checkForUpdatesAutomatically());
    });
}

void UpdaterService::setAutomaticallyChecksForUpdates(bool enabled) {
    // An unchanged value must neither restart the interval nor cause another immediate check.
    if (enabled == m_schedule.isActive())
        return;
    if (!enabled) {
        m_schedule.stop();
        return;
    }
    m_schedule.start();
    runCheck(false);
}

void UpdaterService::checkForUpdates() {
    runCheck(true);
}

QCoro::Task<> UpdaterService::runCheck(bool userInitiated) {
    // An automatic check waits for its next turn while any check runs, the user's included.
    if (m_checksRunning > 0 && !userInitiated)
        co_return;
    ++m_checksRunning;
    // The service may be destroyed during the wait; no member may be touched until this pointer
    // has been tested.
    QPointer<UpdaterService> self(this);
    QCoro::Task<UpdateChecker::Result> checking = m_checker.check();
    const UpdateChecker::Result result = co_await checking;
    if (!self)
        co_return;
    --m_checksRunning;
    // An automatic check that fails or finds nothing stays silent.
    if (userInitiated || result.update)
        emit checkFinished(result, userInitiated);
}
