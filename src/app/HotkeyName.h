#pragma once

#include <QKeyCombination>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class UserDefaults;

// One named global shortcut with its default key. The user's choice is stored in the
// preferences under the name, as portable key text ("Ctrl+."); an empty text means the user
// removed the shortcut, no entry means the default holds.
struct HotkeyName {
    QString name;
    std::optional<QKeyCombination> defaultShortcut;

    static const HotkeyName& toggleRecording(); // Ctrl+.
    static const HotkeyName& startRecording();  // no default
    static const HotkeyName& stopRecording();   // no default
    // "formatSlot1".."formatSlot9" in slot order, Ctrl+Alt+1..9.
    static const QList<HotkeyName>& formatSlots();
    // toggleRecording, startRecording, stopRecording, then the format slots.
    static const QList<HotkeyName>& all();

    // The stored choice, else the default; nothing when neither gives a key.
    std::optional<QKeyCombination> shortcut(const UserDefaults& defaults) const;

    // The key caps of a shortcut: the modifiers ("Ctrl", "Alt", "Shift", "Meta"), then the key.
    static QStringList keyCaps(QKeyCombination shortcut);
    // The key caps joined, e.g. "Ctrl+." or "Ctrl+Alt+1".
    static QString displayText(QKeyCombination shortcut);

    friend bool operator==(const HotkeyName& a, const HotkeyName& b) { return a.name == b.name; }
};
