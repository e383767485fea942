#pragma once

#include <QString>

#include <optional>
#include <vector>

// What a status-menu item asks for when it is chosen.
enum class StatusMenuCommand {
    none,
    signIn,
    quit,
    toggleRecording,
    cancel,
    openTranscripts,
    openStats,
    openFormatHistory,
    openSettings,
    checkForUpdates,
    openOnboarding,
    selectLanguage,
    selectMicrophone,
    selectProcessingMode
};

// One entry of the status-item menu as plain data: an action, a separator or a submenu.
struct StatusMenuItem {
    enum class Kind { action, separator, submenu };

    Kind kind = Kind::action;
    QString title{};
    // The key used with Ctrl ("q", "t", ","), or empty.
    QString key{};
    bool enabled = true;
    // A choice among several (language, microphone, mode) shows a check mark slot.
    bool checkable = false;
    bool checked = false;
    StatusMenuCommand command = StatusMenuCommand::none;
    // The value a choice selects (language code, microphone identifier, mode); none for the
    // system-default microphone.
    std::optional<QString> value{};
    std::vector<StatusMenuItem> children{};

    static StatusMenuItem separator() { return {.kind = Kind::separator}; }
};
