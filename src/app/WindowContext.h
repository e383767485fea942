#pragma once

class AccountService;
class AppCoordinator;
class AppIconCache;
class AppSettings;
class FormatHistoryStore;
class FormatRunner;
class GlobalShortcuts;
class IndicModelInstaller;
class KeySynthesizer;
class LocalWhisperService;
class MicrophonePermission;
class MurvaneAPI;
class NotificationPoster;
class PromptCatalog;
class RecordingsStore;
class UpdaterService;

// The long-lived services every window works with, one instance each for the whole
// application: the application delegate owns or chooses them, hands the same ones to the
// coordinator, and the windows get them through this struct. Everything here outlives every
// window. GUI thread only.
struct WindowContext {
    AppSettings& settings;
    RecordingsStore& recordings;
    FormatHistoryStore& formatHistory;
    AppCoordinator& coordinator;
    FormatRunner& formats; // the coordinator's
    AccountService& account;
    MurvaneAPI& api;
    PromptCatalog& prompts;
    LocalWhisperService& whisper;
    IndicModelInstaller& indicInstaller;
    MicrophonePermission& microphone;
    KeySynthesizer& keys;
    GlobalShortcuts& shortcuts;
    UpdaterService& updater;
    AppIconCache& appIcons;
    NotificationPoster& notifications;
};
