/*
 * Gives each settings pane its identifier, its visible title and its symbol name, and finds a pane
 * from its identifier. The three switches are independent of one another, so a new pane needs a
 * case in each of them as well as an entry in the list of all panes.
 */
#include "app/SettingsTab.h"

namespace SettingsTabs {

// These identifiers must stay distinct, because fromRawValue returns the first pane that matches.
QString rawValue(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general:
        return QStringLiteral("general");
    case SettingsTab::recording:
        return QStringLiteral("recording");
    case SettingsTab::formats:
        return QStringLiteral("formats");
    case SettingsTab::shortcuts:
        return QStringLiteral("shortcuts");
    case SettingsTab::languages:
        return QStringLiteral("languages");
    case SettingsTab::vocabulary:
        return QStringLiteral("vocabulary");
    case SettingsTab::privacy:
        return QStringLiteral("privacy");
    case SettingsTab::account:
        return QStringLiteral("account");
    }
    // No default label is used, which lets a compiler warn about an unhandled pane; this return
    // covers values outside the enumeration.
    return {};
}

// Display text only, and free to differ from the identifier: languages is shown as "Languages &
// Models".
QString title(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general:
        return QStringLiteral("General");
    case SettingsTab::recording:
        return QStringLiteral("Recording");
    case SettingsTab::formats:
        return QStringLiteral("Formats");
    case SettingsTab::shortcuts:
        return QStringLiteral("Shortcuts");
    case SettingsTab::languages:
        return QStringLiteral("Languages & Models");
    case SettingsTab::vocabulary:
        return QStringLiteral("Vocabulary");
    case SettingsTab::privacy:
        return QStringLiteral("Privacy");
    case SettingsTab::account:
        return QStringLiteral("Account");
    }
    return {};
}

QString icon(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general:
        return QStringLiteral("gearshape");
    case SettingsTab::recording:
        return QStringLiteral("mic.fill");
    case SettingsTab::formats:
        return QStringLiteral("textformat");
    case SettingsTab::shortcuts:
        return QStringLiteral("keyboard");
    case SettingsTab::languages:
        return QStringLiteral("globe");
    case SettingsTab::vocabulary:
        return QStringLiteral("text.book.closed");
    case SettingsTab::privacy:
        return QStringLiteral("lock.shield");
    case SettingsTab::account:
        return QStringLiteral("person.crop.circle");
    }
    return {};
}

// Matches identifiers and not titles, with case: "general" is found, "General" gives nothing.
// Callers must handle the empty result for unknown text.
std::optional<SettingsTab> fromRawValue(const QString& text) {
    for (SettingsTab tab : all) {
        if (rawValue(tab) == text)
            return tab;
    }
    return std::nullopt;
}

} // namespace SettingsTabs
