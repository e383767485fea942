#pragma once

#include "app/SettingsEnums.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class UserDefaults;

// Every user preference, held in memory and written to the preferences store the moment it is
// assigned (no save step). Observers are told only about real changes. GUI thread only.
//
// The nine format slots and the favourite formats belong to the signed-in user and are kept
// under keys that carry the user's id ("formatSlots.<id>", "favoriteFormatIDs.<id>").
class AppSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        bool refineWithLLM READ refineWithLLM WRITE setRefineWithLLM NOTIFY refineWithLLMChanged)
    Q_PROPERTY(bool hasCompletedOnboarding READ hasCompletedOnboarding WRITE
                   setHasCompletedOnboarding NOTIFY hasCompletedOnboardingChanged)
    Q_PROPERTY(bool playSoundOnComplete READ playSoundOnComplete WRITE setPlaySoundOnComplete NOTIFY
                   playSoundOnCompleteChanged)
    Q_PROPERTY(bool showNotificationOnComplete READ showNotificationOnComplete WRITE
                   setShowNotificationOnComplete NOTIFY showNotificationOnCompleteChanged)
    Q_PROPERTY(bool escToCancelEnabled READ escToCancelEnabled WRITE setEscToCancelEnabled NOTIFY
                   escToCancelEnabledChanged)
    Q_PROPERTY(QString localWhisperModel READ localWhisperModel WRITE setLocalWhisperModel NOTIFY
                   localWhisperModelChanged)
    Q_PROPERTY(QStringList customVocabulary READ customVocabulary WRITE setCustomVocabulary NOTIFY
                   customVocabularyChanged)
    Q_PROPERTY(
        bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(bool menuBarIconEnabled READ menuBarIconEnabled WRITE setMenuBarIconEnabled NOTIFY
                   menuBarIconEnabledChanged)
    Q_PROPERTY(bool soundOnStart READ soundOnStart WRITE setSoundOnStart NOTIFY soundOnStartChanged)
    Q_PROPERTY(bool checkForUpdatesAutomatically READ checkForUpdatesAutomatically WRITE
                   setCheckForUpdatesAutomatically NOTIFY checkForUpdatesAutomaticallyChanged)
    Q_PROPERTY(bool autoStopOnSilence READ autoStopOnSilence WRITE setAutoStopOnSilence NOTIFY
                   autoStopOnSilenceChanged)
    Q_PROPERTY(double autoStopSilenceSeconds READ autoStopSilenceSeconds WRITE
                   setAutoStopSilenceSeconds NOTIFY autoStopSilenceSecondsChanged)
    Q_PROPERTY(bool sendAnonymousDiagnostics READ sendAnonymousDiagnostics WRITE
                   setSendAnonymousDiagnostics NOTIFY sendAnonymousDiagnosticsChanged)

public:
    using FormatSlots = QList<std::optional<QString>>;
    static constexpr int formatSlotCount = 9;

    static const QString defaultWhisperModel;  // registered default (compressed large-v3 turbo)
    static const QString fallbackWhisperModel; // what an unknown stored value reads as

    // Registers the defaults and reads every key; writes nothing.
    explicit AppSettings(UserDefaults& defaults, QObject* parent = nullptr);
    // The application's instance, over UserDefaults::standard().
    static AppSettings& shared();
    // The preferences the settings are kept in, for window state stored beside them.
    UserDefaults& defaults() const { return m_defaults; }

    OutputMode outputMode() const { return m_outputMode; }
    void setOutputMode(OutputMode value);
    bool refineWithLLM() const { return m_refineWithLLM; }
    void setRefineWithLLM(bool value);
    std::optional<QString> preferredLanguage() const { return m_preferredLanguage; }
    void setPreferredLanguage(const std::optional<QString>& value);
    bool hasCompletedOnboarding() const { return m_hasCompletedOnboarding; }
    void setHasCompletedOnboarding(bool value);
    bool playSoundOnComplete() const { return m_playSoundOnComplete; }
    void setPlaySoundOnComplete(bool value);
    bool showNotificationOnComplete() const { return m_showNotificationOnComplete; }
    void setShowNotificationOnComplete(bool value);
    bool escToCancelEnabled() const { return m_escToCancelEnabled; }
    void setEscToCancelEnabled(bool value);
    ProcessingMode processingMode() const { return m_processingMode; }
    void setProcessingMode(ProcessingMode value);
    QString localWhisperModel() const { return m_localWhisperModel; }
    void setLocalWhisperModel(const QString& rawValue);
    QStringList customVocabulary() const { return m_customVocabulary; }
    void setCustomVocabulary(const QStringList& value);
    QSet<QString> spokenLanguageGroups() const { return m_spokenLanguageGroups; }
    std::optional<QString> selectedMicrophoneUID() const { return m_selectedMicrophoneUID; }
    void setSelectedMicrophoneUID(const std::optional<QString>& value);
    bool launchAtLogin() const { return m_launchAtLogin; }
    void setLaunchAtLogin(bool value);
    bool menuBarIconEnabled() const { return m_menuBarIconEnabled; }
    void setMenuBarIconEnabled(bool value);
    bool soundOnStart() const { return m_soundOnStart; }
    void setSoundOnStart(bool value);
    bool checkForUpdatesAutomatically() const { return m_checkForUpdatesAutomatically; }
    void setCheckForUpdatesAutomatically(bool value);
    bool autoStopOnSilence() const { return m_autoStopOnSilence; }
    void setAutoStopOnSilence(bool value);
    double autoStopSilenceSeconds() const { return m_autoStopSilenceSeconds; }
    void setAutoStopSilenceSeconds(double value);
    TriggerStyle triggerStyle() const { return m_triggerStyle; }
    void setTriggerStyle(TriggerStyle value);
    AutoDeleteAudioOption autoDeleteAudio() const { return m_autoDeleteAudio; }
    void setAutoDeleteAudio(AutoDeleteAudioOption value);
    bool sendAnonymousDiagnostics() const { return m_sendAnonymousDiagnostics; }
    void setSendAnonymousDiagnostics(bool value);
    QSet<QString> activeLanguageCodes() const { return m_activeLanguageCodes; }
    void setActiveLanguageCodes(const QSet<QString>& value);

    FormatSlots formatSlots() const { return m_formatSlots; }
    void setFormatSlots(const FormatSlots& value);
    // Assigns one slot (0-based); counts as an assignment of the whole list.
    void setFormatSlot(int index, const std::optional<QString>& promptID);
    QSet<QString> favoriteFormatIDs() const { return m_favoriteFormatIDs; }
    void setFavoriteFormatIDs(const QSet<QString>& value);
    std::optional<QString> formatUserID() const { return m_formatUserID; }

    // Loads the given user's slots and favourites (moving the old single-user values to the
    // first user who signs in), or clears them for nobody (nil or empty id).
    void switchFormatUser(const std::optional<QString>& id);

    // Takes the account's refine preference from the service without sending it back.
    void applyServerPreference(bool refineWithLLM);

    // Called (asynchronously, on the GUI thread) after every user assignment of refineWithLLM;
    // it sends the value current when it runs to the service when someone is signed in.
    void setRefinePreferencePush(std::function<void()> push);

signals:
    void outputModeChanged();
    void refineWithLLMChanged();
    void preferredLanguageChanged();
    void hasCompletedOnboardingChanged();
    void playSoundOnCompleteChanged();
    void showNotificationOnCompleteChanged();
    void escToCancelEnabledChanged();
    void processingModeChanged();
    void localWhisperModelChanged();
    void customVocabularyChanged();
    void selectedMicrophoneUIDChanged();
    void launchAtLoginChanged();
    void menuBarIconEnabledChanged();
    void soundOnStartChanged();
    void checkForUpdatesAutomaticallyChanged();
    void autoStopOnSilenceChanged();
    void autoStopSilenceSecondsChanged();
    void triggerStyleChanged();
    void autoDeleteAudioChanged();
    void sendAnonymousDiagnosticsChanged();
    void activeLanguageCodesChanged();
    void formatSlotsChanged();

private:
    template <typename T>
    void assign(T& field, const T& value, const QString& key, const QVariant& stored,
                void (AppSettings::*changed)());
    void assignOptionalString(std::optional<QString>& field, const std::optional<QString>& value,
                              const QString& key, void (AppSettings::*changed)());
    void readAll();
    void writeFormatSlots();
    void writeFavoriteFormatIDs();

    UserDefaults& m_defaults;
    std::function<void()> m_refinePush;

    OutputMode m_outputMode = OutputMode::pasteAtCursor;
    bool m_refineWithLLM = true;
    bool m_isApplyingServerPreference = false;
    std::optional<QString> m_preferredLanguage;
    bool m_hasCompletedOnboarding = false;
    bool m_playSoundOnComplete = true;
    bool m_showNotificationOnComplete = false;
    bool m_escToCancelEnabled = true;
    ProcessingMode m_processingMode = ProcessingMode::offline;
    QString m_localWhisperModel;
    QStringList m_customVocabulary;
    QSet<QString> m_spokenLanguageGroups;
    std::optional<QString> m_selectedMicrophoneUID;
    bool m_launchAtLogin = false;
    bool m_menuBarIconEnabled = true;
    bool m_soundOnStart = true;
    bool m_checkForUpdatesAutomatically = true;
    bool m_autoStopOnSilence = false;
    double m_autoStopSilenceSeconds = 2.0;
    TriggerStyle m_triggerStyle = TriggerStyle::oneShortcut;
    AutoDeleteAudioOption m_autoDeleteAudio = AutoDeleteAudioOption::never;
    bool m_sendAnonymousDiagnostics = false;
    QSet<QString> m_activeLanguageCodes;
    FormatSlots m_formatSlots;
    QSet<QString> m_favoriteFormatIDs;
    std::optional<QString> m_formatUserID;
};
