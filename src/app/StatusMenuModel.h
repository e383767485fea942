#pragma once

#include "app/AppPhase.h"
#include "app/SettingsEnums.h"
#include "app/StatusMenuItem.h"
#include "audio/MicrophoneCatalog.h"
#include "core/LanguageCatalog.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// Builds the status-item menu afresh from the sign-in state, the dictation phase and the
// settings, so it never shows stale values. Plain data in, plain data out.
class StatusMenuModel {
public:
    using Microphone = MicrophoneCatalog::Microphone;
    using LanguageEntry = ::LanguageEntry;

    struct Input {
        // Signed in, or working offline with a cached profile.
        bool signedIn = false;
        AppPhase phase;
        std::optional<QString> preferredLanguage;
        QSet<QString> activeLanguageCodes;
        std::optional<QString> selectedMicrophoneUID;
        ProcessingMode processingMode = ProcessingMode::offline;
        QList<Microphone> microphones;
        // The language groups in display order: English, Indian, European.
        QList<LanguageEntry> englishLanguages;
        QList<LanguageEntry> indianLanguages;
        QList<LanguageEntry> europeanLanguages;
    };

    static std::vector<StatusMenuItem> build(const Input& input);

    static QString statusLine(const AppPhase& phase);
    static QString currentLanguageDisplay(const Input& input);
    static QString currentMicrophoneDisplay(const Input& input);

    static StatusMenuItem buildLanguageSubmenu(const Input& input);
    static StatusMenuItem buildMicrophoneSubmenu(const Input& input);
    static StatusMenuItem buildProcessingModeSubmenu(const Input& input);
};
