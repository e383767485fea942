#pragma once

#include <QString>

#include <memory>
#include <optional>

class AccountService;
class AppCoordinator;
class AppSettings;
class FakeKeySynthesizer;
class FakeMicrophonePermission;
class FakeMurvaneService;
class FormatHistoryStore;
class GlobalShortcuts;
class MurvaneAPI;
class RecordingNotificationPoster;
class RecordingsStore;
struct WindowContext;

// Every service a window takes, for widget tests and screenshot tools. Real: the settings (an
// INI file of their own), the recordings and format-history stores, the icon cache and the
// coordinator, all in a temporary home folder. Fakes at the edges: capture, keystrokes, hot-key
// grabs, Escape and paste monitors, Whisper and Indic engines; a microphone permission and key
// synthesizer the test sets; a notification poster that records. Unless the caller brings its
// own account service and client, the fake cloud service runs on loopback with a real client
// and account service over it; transcription is online. The updater reads its feed from a file in
// the home folder (none at first), so nothing ever leaves the machine. GUI thread; needs a
// QGuiApplication.
class TestWindowContext {
public:
    struct Options {
        // An account service and its client (both or neither), e.g. AccountTestBed's.
        AccountService* account = nullptr;
        MurvaneAPI* api = nullptr;
        // The user whose data the stores show and for whom the coordinator works.
        std::optional<QString> user;
    };
    static inline const QString defaultUser = QStringLiteral("user-1");

    // Own account service over the fake service; "user-1" signed in as far as the stores and
    // the coordinator know.
    TestWindowContext();
    explicit TestWindowContext(const Options& options);
    ~TestWindowContext();
    TestWindowContext(const TestWindowContext&) = delete;
    TestWindowContext& operator=(const TestWindowContext&) = delete;

    // Whether everything started (the fake service listens); check it first.
    [[nodiscard]] bool ready() const;
    [[nodiscard]] const WindowContext& context() const;
    // The temporary home folder of the stores, the settings file and the update feed.
    [[nodiscard]] QString home() const;
    // The path of the update feed the updater reads.
    [[nodiscard]] QString updateFeedPath() const;

    // Switches the stores to the user (nothing: nobody) and makes the coordinator work for them.
    void switchUser(const std::optional<QString>& user);

    AppSettings& settings() const;
    RecordingsStore& recordings() const;
    FormatHistoryStore& formatHistory() const;
    AppCoordinator& coordinator() const;
    GlobalShortcuts& shortcuts() const;
    FakeMicrophonePermission& microphone() const;
    FakeKeySynthesizer& keys() const;
    RecordingNotificationPoster& notifications() const;
    // The fake cloud service; nothing when the caller brought its own account.
    FakeMurvaneService* service() const;

private:
    struct Parts;
    std::unique_ptr<Parts> d;
};
