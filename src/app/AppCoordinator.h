#pragma once

#include "app/AccountAccess.h"
#include "app/ActivityPill.h"
#include "app/AppPhase.h"
#include "app/CurrentTask.h"
#include "app/EscCancelMonitors.h"
#include "app/FormatRunner.h"
#include "app/HotkeyHandlers.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class EscHotkey;
class FormatHistoryStore;
class GlobalShortcuts;
class HotkeyGrabber;
class HotkeyManager;
class RecordingActivityPresenter;
class RecordingsStore;

// The desktop parts the coordinator works through; each left empty is the session's own.
struct CoordinatorPlatform {
    OneShotTimers* timers = nullptr;        // OneShotTimers::system()
    HotkeyGrabber* escapeGrabber = nullptr; // HotkeyGrabber::system(), for the Escape hot key
    GlobalShortcuts* shortcuts = nullptr;   // GlobalShortcuts::shared()
    EscCancelMonitors::MakeKeyMonitor makeKeyMonitor; // KeyMonitor::create
    FormatRunServices formats;
};

// The one controller of dictations and format runs: it holds the dictation's phase, drives the
// activity pill, runs the format slots and keeps everything that can later be cancelled.
// GUI thread only.
class AppCoordinator : public QObject, public HotkeyHandlers {
    Q_OBJECT
    Q_PROPERTY(int statsNavRequest READ statsNavRequest NOTIFY statsNavRequestChanged)
    Q_PROPERTY(int formatHistoryNavRequest READ formatHistoryNavRequest NOTIFY
                   formatHistoryNavRequestChanged)
    Q_PROPERTY(bool isOnboardingTryItActive READ isOnboardingTryItActive WRITE
                   setOnboardingTryItActive NOTIFY isOnboardingTryItActiveChanged)

public:
    using Phase = AppPhase;

    // The notices of a dictation.
    static const QString finishOnboardingMessage;
    static const QString signInBeforeRecordingMessage;
    static const QString signInRequiredPhaseMessage;
    static const QString cancelledPressAgainMessage;
    static const QString recordingCancelledMessage;

    AppCoordinator(AppSettings& settings, RecordingsStore& store,
                   FormatHistoryStore& formatHistoryStore, AccountAccess account,
                   CoordinatorPlatform platform = {}, QObject* parent = nullptr);
    ~AppCoordinator() override;

    const Phase& phase() const { return m_phase; }
    // Busy: recording, uploading, transcribing or refining.
    bool isBusy() const;
    const std::optional<QString>& lastTranscript() const { return m_lastTranscript; }

    bool isOnboardingTryItActive() const { return m_isOnboardingTryItActive; }
    void setOnboardingTryItActive(bool active);

    // Raised by the menu; the transcripts window opens the page on every change.
    int statsNavRequest() const { return m_statsNavRequest; }
    void requestStatsPage();
    int formatHistoryNavRequest() const { return m_formatHistoryNavRequest; }
    void requestFormatHistoryPage();

    AppSettings& settings() const { return m_settings; }
    RecordingsStore& store() const { return m_store; }
    FormatHistoryStore& formatHistoryStore() const { return m_formatHistoryStore; }

    // The pill's state, which the pill window shows; the window is handed back through
    // setActivityPresenter().
    RecordingActivityState& activityState() { return m_pill.state(); }
    void setActivityPresenter(RecordingActivityPresenter* presenter);

    // One press of the dictation shortcut, by phase: start, stop, or cancel the processing.
    QCoro::Task<> toggleRecording();
    // Starts a dictation unless busy, before onboarding is complete (the try-it page aside) or
    // while nobody is signed in.
    QCoro::Task<> beginRecording();
    // Ends the capture of the dictation being recorded; nothing in any other phase.
    QCoro::Task<> endRecordingAndProcess();
    // Abandons whatever runs: the phase becomes idle and the pill shows cancelled.
    void cancelInFlight();

    // Enables the global shortcuts (the manager is made once) and installs the Escape monitors.
    void attachHotkeys();
    // Disables the global shortcuts; the monitors stay.
    void detachHotkeys();

    // HotkeyHandlers: each starts its operation and returns at once.
    void handleToggleHotkey() override;
    void handleStartHotkey() override;
    void handleStopHotkey() override;
    void handleFormatSlotHotkey(int slot) override;

    // For the format history page.
    QCoro::Task<bool> rerunFormatHistoryEntry(FormatHistoryEntry entry);
    QCoro::Task<> insertFormatHistoryResult(FormatHistoryEntry entry);

signals:
    void phaseChanged();
    void lastTranscriptChanged();
    void isOnboardingTryItActiveChanged();
    void statsNavRequestChanged();
    void formatHistoryNavRequestChanged();

private:
    void setPhase(const Phase& phase);
    void disarmEscHotkey();
    // The Escape monitors' action: cancels while a run is busy or its error pill shows.
    bool cancelFromEscapeMonitor();

    Phase m_phase;
    std::optional<QString> m_lastTranscript;
    bool m_isOnboardingTryItActive = false;
    int m_statsNavRequest = 0;
    int m_formatHistoryNavRequest = 0;
    AppSettings& m_settings;
    RecordingsStore& m_store;
    FormatHistoryStore& m_formatHistoryStore;
    AccountAccess m_account;
    CoordinatorPlatform m_platform;
    ActivityPill m_pill;
    FormatRunner m_formats;
    CurrentTask m_currentTask;
    HotkeyManager* m_hotkeys = nullptr;
    EscHotkey* m_escHotkey;
    EscCancelMonitors m_escMonitors;
};
