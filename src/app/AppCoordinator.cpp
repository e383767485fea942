#include "app/AppCoordinator.h"

#include "app/AppSettings.h"
#include "app/EscHotkey.h"
#include "app/GlobalShortcuts.h"
#include "app/HotkeyManager.h"
#include "platform/HotkeyGrabber.h"
#include "platform/KeyMonitor.h"
#include "platform/ToastPresenter.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcCoordinator, "com.murvane.mac.AppCoordinator")

using DisplayPhase = RecordingActivityState::DisplayPhase;

const QString AppCoordinator::finishOnboardingMessage =
    QStringLiteral("Finish onboarding before recording.");
const QString AppCoordinator::signInBeforeRecordingMessage =
    QStringLiteral("Sign in to Murvane before recording.");
const QString AppCoordinator::signInRequiredPhaseMessage = QStringLiteral("Sign-in required");
const QString AppCoordinator::cancelledPressAgainMessage =
    QStringLiteral("Cancelled. Press the shortcut again to record.");
const QString AppCoordinator::recordingCancelledMessage = QStringLiteral("Recording cancelled.");

AppCoordinator::AppCoordinator(AppSettings& settings, RecordingsStore& store,
                               FormatHistoryStore& formatHistoryStore, AccountAccess account,
                               CoordinatorPlatform platform, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_store(store)
    , m_formatHistoryStore(formatHistoryStore)
    , m_account(account)
    , m_platform(std::move(platform))
    , m_pill(m_platform.timers ? *m_platform.timers : OneShotTimers::system())
    , m_formats(settings, formatHistoryStore, m_pill, account, m_platform.formats)
    , m_escHotkey(new EscHotkey(
          m_platform.escapeGrabber ? *m_platform.escapeGrabber : HotkeyGrabber::system(), this))
    , m_escMonitors([this] { return cancelFromEscapeMonitor(); }) {
    const QPointer<AppCoordinator> self(this);
    m_pill.state().setOnStop([self] {
        if (self)
            self->endRecordingAndProcess();
    });
    m_pill.state().setOnCancel([self] {
        if (self)
            self->cancelInFlight();
    });
    m_pill.state().setOnRetry([self] {
        if (self)
            self->beginRecording();
    });
}

AppCoordinator::~AppCoordinator() = default;

bool AppCoordinator::isBusy() const {
    switch (m_phase.kind()) {
    case Phase::Kind::recording:
    case Phase::Kind::uploading:
    case Phase::Kind::transcribing:
    case Phase::Kind::refining:
        return true;
    case Phase::Kind::idle:
    case Phase::Kind::error:
        return false;
    }
    return false;
}

void AppCoordinator::setPhase(const Phase& phase) {
    if (phase == m_phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

void AppCoordinator::setOnboardingTryItActive(bool active) {
    if (active == m_isOnboardingTryItActive)
        return;
    m_isOnboardingTryItActive = active;
    emit isOnboardingTryItActiveChanged();
}

void AppCoordinator::requestStatsPage() {
    ++m_statsNavRequest;
    emit statsNavRequestChanged();
}

void AppCoordinator::requestFormatHistoryPage() {
    ++m_formatHistoryNavRequest;
    emit formatHistoryNavRequestChanged();
}

void AppCoordinator::setActivityPresenter(RecordingActivityPresenter* presenter) {
    m_pill.setPresenter(presenter);
}

QCoro::Task<> AppCoordinator::toggleRecording() {
    if (m_phase.kind() == Phase::Kind::recording) {
        QCoro::Task<> stopping = endRecordingAndProcess();
        co_await stopping;
    } else if (isBusy()) {
        cancelInFlight();
        ToastPresenter::info(cancelledPressAgainMessage);
    } else {
        QCoro::Task<> starting = beginRecording();
        co_await starting;
    }
}

QCoro::Task<> AppCoordinator::beginRecording() {
    if (isBusy())
        co_return;
    if (!m_settings.hasCompletedOnboarding() && !m_isOnboardingTryItActive) {
        ToastPresenter::info(finishOnboardingMessage);
        co_return;
    }
    if (!m_account.signedInUserID()) {
        ToastPresenter::info(signInBeforeRecordingMessage);
        setPhase(Phase::error(signInRequiredPhaseMessage));
        co_return;
    }
    qCInfo(lcCoordinator, "Recording start allowed.");
}

QCoro::Task<> AppCoordinator::endRecordingAndProcess() {
    if (m_phase.kind() != Phase::Kind::recording)
        co_return;
}

void AppCoordinator::cancelInFlight() {
    m_currentTask.cancel();
    setPhase(Phase::idle());
    disarmEscHotkey();
    m_pill.state().setLiveTranscript(QString());
    m_pill.show(DisplayPhase::cancelled());
    m_pill.dismissAfter(ActivityPill::cancelledDismiss, DisplayPhase::Kind::cancelled);
}

void AppCoordinator::disarmEscHotkey() {
    m_escHotkey->uninstall();
}

bool AppCoordinator::cancelFromEscapeMonitor() {
    const bool errorPillShows = m_phase.kind() == Phase::Kind::error &&
                                m_pill.state().phase().kind() == DisplayPhase::Kind::error;
    if (!isBusy() && !errorPillShows)
        return false;
    cancelInFlight();
    ToastPresenter::info(recordingCancelledMessage);
    return true;
}

void AppCoordinator::attachHotkeys() {
    if (!m_hotkeys) {
        m_hotkeys = new HotkeyManager(
            this, this, m_platform.shortcuts ? *m_platform.shortcuts : GlobalShortcuts::shared(),
            this);
    }
    m_hotkeys->registerHotkeys();
    m_escMonitors.install(m_platform.makeKeyMonitor
                              ? m_platform.makeKeyMonitor
                              : EscCancelMonitors::MakeKeyMonitor(
                                    [](QObject* parent) { return KeyMonitor::create(parent); }));
}

void AppCoordinator::detachHotkeys() {
    if (m_hotkeys)
        m_hotkeys->unregisterHotkeys();
}

void AppCoordinator::handleToggleHotkey() {
    toggleRecording();
}

void AppCoordinator::handleStartHotkey() {
    beginRecording();
}

void AppCoordinator::handleStopHotkey() {
    endRecordingAndProcess();
}

void AppCoordinator::handleFormatSlotHotkey(int slot) {
    m_formats.runSlot(slot);
}

QCoro::Task<bool> AppCoordinator::rerunFormatHistoryEntry(FormatHistoryEntry entry) {
    return m_formats.rerun(std::move(entry));
}

QCoro::Task<> AppCoordinator::insertFormatHistoryResult(FormatHistoryEntry entry) {
    return m_formats.insertResult(std::move(entry));
}
