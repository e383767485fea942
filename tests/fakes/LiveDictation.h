#pragma once

#include "fakes/FakeMurvaneService.h"
#include "fakes/FakeWhisperRecognizer.h"
#include "fakes/PulseAudioServer.h"
#include "fakes/RecordingNotificationPoster.h"
#include "support/X11TestSession.h"

#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

class AppCoordinator;
class AppSettings;
class FormatHistoryStore;
class GlobalShortcuts;
class LocalWhisperService;
class MurvaneAPI;
class RecordingService;
class RecordingsStore;
class SystemMicrophonePermission;
class UserDefaults;
class X11HotkeyGrabber;

// Dictations and format runs through the desktop parts users have: the coordinator records with the
// capture service from a virtual microphone of a private PulseAudio daemon, takes its shortcuts
// from the X server, and pastes with XTest into a text window of another process under a window
// manager. At the edges: the fake cloud service on loopback and a fake Whisper recognizer. Stores
// and settings live in a temporary folder; the user "user-1" is signed in, recording is online in
// "en-US" and pastes at the cursor. Needs the X server (QT_QPA_PLATFORM=xcb).
class LiveDictation {
public:
    static inline const QString windowTitle = QStringLiteral("Murvane dictation target");

    // `textWindowProgram`: the murvane_test_text_window executable.
    explicit LiveDictation(QString textWindowProgram);
    ~LiveDictation();
    LiveDictation(const LiveDictation&) = delete;
    LiveDictation& operator=(const LiveDictation&) = delete;

    // Starts the audio daemon, the fake service and the window manager and makes the
    // coordinator; false, with the reason in `error`, when something did not start (an X server
    // without XTEST included).
    bool start(QString* error);
    // Opens a new text window (closing the previous one) and waits until it has the focus;
    // `options` and `initialText` as TestTextWindow takes them.
    bool openTextWindow(const QStringList& options = {}, const QString& initialText = {});

    // Feeds the first `seconds` of the shared speech clip into the microphone of the running
    // recording, then waits until the capture has taken all of it and the recording is long
    // enough to be kept.
    bool speak(double seconds);

    AppCoordinator& coordinator() { return *m_coordinator; }
    AppSettings& settings() { return *m_settings; }
    RecordingsStore& store() { return *m_store; }
    FakeMurvaneService& service() { return m_service; }
    FormatHistoryStore& history() { return *m_history; }
    MurvaneAPI& api() { return *m_api; }
    GlobalShortcuts& shortcuts() { return *m_shortcuts; }
    SystemMicrophonePermission& microphonePermission() { return *m_permission; }
    LocalWhisperService& whisper() { return *m_whisper; }
    FakeWhisperRecognizerFactory& recognizers() { return *m_recognizers; }
    X11TestSession::TextWindow& window() { return *m_window; }
    const QList<LocalNotification>& notifications() const { return m_notifications.posted; }
    NotificationPoster& notificationPoster() { return m_notifications; }
    PulseAudioServer& pulse() { return m_pulse; }
    // The virtual microphone's source name.
    static const QString microphoneName;
    int completionSounds() const { return m_completionSounds; }

private:
    QString m_textWindowProgram;
    QTemporaryDir m_folder;
    PulseAudioServer m_pulse;
    FakeMurvaneService m_service;
    RecordingNotificationPoster m_notifications;
    std::unique_ptr<X11TestSession::WindowManager> m_windowManager;
    std::unique_ptr<X11TestSession::TextWindow> m_window;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<RecordingsStore> m_store;
    std::unique_ptr<FormatHistoryStore> m_history;
    std::unique_ptr<MurvaneAPI> m_api;
    std::unique_ptr<X11HotkeyGrabber> m_grabber;
    std::unique_ptr<GlobalShortcuts> m_shortcuts;
    std::unique_ptr<SystemMicrophonePermission> m_permission;
    std::unique_ptr<RecordingService> m_capture;
    std::shared_ptr<FakeWhisperRecognizerFactory> m_recognizers;
    std::unique_ptr<LocalWhisperService> m_whisper;
    std::unique_ptr<AppCoordinator> m_coordinator;
    // Bytes of 16 kHz 16-bit PCM the capture has taken, over all recordings.
    std::shared_ptr<std::atomic<qint64>> m_captured;
    int m_completionSounds = 0;
};
