/*
 * Turns one input snapshot into a complete menu tree, keeping nothing between calls. The top-level
 * build arranges the entries and leaves languages, microphones and modes to a builder each, which
 * returns a submenu titled with the current choice. Items carry a command and, for choices, a
 * value instead of a callback, so whoever displays the menu has to carry out what was chosen.
 */
#include "app/StatusMenuModel.h"

#include <algorithm>

namespace {

using Command = StatusMenuCommand;
using Item = StatusMenuItem;
using LanguageEntry = StatusMenuModel::LanguageEntry;

// Designated initializers have to follow the field order of StatusMenuItem. Fields left out keep
// their defaults, here an enabled action without a check mark.
Item action(const QString& title, Command command, const QString& key = {}) {
    return {.title = title, .key = key, .command = command};
}

Item submenu(const QString& title, std::vector<Item> children) {
    return {.kind = Item::Kind::submenu, .title = title, .children = std::move(children)};
}

// An empty value is meaningful: the system-default microphone is chosen that way, so the optional
// is passed on unchanged.
Item choice(const QString& title, Command command, const std::optional<QString>& value,
            bool checked) {
    return {
        .title = title, .checkable = true, .checked = checked, .command = command, .value = value};
}

QString languageTitle(const LanguageEntry& entry) {
    // Name "Hindi" with code "hi" gives "Hindi (hi)".
    return entry.displayName + QStringLiteral(" (") + entry.code + QLatin1Char(')');
}

// With no preferred language set, no item is checked.
Item languageItem(const LanguageEntry& entry, const std::optional<QString>& current) {
    return choice(languageTitle(entry), Command::selectLanguage, entry.code,
                  current.has_value() && *current == entry.code);
}

// The order matters twice: the first entry with a given code supplies the title, and entries with
// equal names keep this order when sorted.
QList<LanguageEntry> fullLanguageList(const StatusMenuModel::Input& input) {
    return input.englishLanguages + input.indianLanguages + input.europeanLanguages;
}

Item buildLanguageGroupSubmenu(const QString& title, const QList<LanguageEntry>& entries,
                               const std::optional<QString>& current) {
    std::vector<Item> items;
    for (const LanguageEntry& entry : entries)
        items.push_back(languageItem(entry, current));
    return submenu(title, std::move(items));
}

// Keeps the order of the entries, so a group reads the same with its active languages taken out.
QList<LanguageEntry> inactive(const QList<LanguageEntry>& entries, const QSet<QString>& active) {
    QList<LanguageEntry> result;
    for (const LanguageEntry& entry : entries)
        if (!active.contains(entry.code))
            result.append(entry);
    return result;
}

// The result points into the input's list and is valid only while that list lives unchanged. Null
// means that no device is flagged as default; with several flagged, the first counts.
const StatusMenuModel::Microphone* systemDefaultMicrophone(const StatusMenuModel::Input& input) {
    const auto found = std::find_if(input.microphones.cbegin(), input.microphones.cend(),
                                    [](const auto& mic) { return mic.isSystemDefault; });
    return found == input.microphones.cend() ? nullptr : &*found;
}

// Null has two meanings here, nothing selected or the selected device not listed. Callers tell
// them apart by looking at selectedMicrophoneUID themselves.
const StatusMenuModel::Microphone* selectedMicrophone(const StatusMenuModel::Input& input) {
    if (!input.selectedMicrophoneUID)
        return nullptr;
    const auto found =
        std::find_if(input.microphones.cbegin(), input.microphones.cend(),
                     [&](const auto& mic) { return mic.uniqueID == *input.selectedMicrophoneUID; });
    return found == input.microphones.cend() ? nullptr : &*found;
}

} // namespace

QString StatusMenuModel::statusLine(const AppPhase& phase) {
    switch (phase.kind()) {
    case AppPhase::Kind::idle:
        return QStringLiteral("Idle");
    case AppPhase::Kind::recording:
        return QStringLiteral("Recording…");
    case AppPhase::Kind::uploading:
        return QStringLiteral("Uploading…");
    case AppPhase::Kind::transcribing:
        return QStringLiteral("Transcribing…");
    case AppPhase::Kind::refining:
        return QStringLiteral("Refining…");
    case AppPhase::Kind::error:
        // The only phase that adds its own text: the message "No network" gives "Error: No
        // network".
        return QStringLiteral("Error: ") + phase.message();
    }
    return {};
}

QString StatusMenuModel::currentLanguageDisplay(const Input& input) {
    if (!input.preferredLanguage || input.preferredLanguage->isEmpty())
        return QStringLiteral("Not set");
    for (const LanguageEntry& entry : fullLanguageList(input))
        if (entry.code == *input.preferredLanguage)
            return languageTitle(entry);
    // A code that no group lists is shown as it is, so the submenu title still tells what is set.
    return *input.preferredLanguage;
}

QString StatusMenuModel::currentMicrophoneDisplay(const Input& input) {
    // A selection takes precedence even if its device is missing; the default's name is looked up
    // only when nothing is selected.
    if (input.selectedMicrophoneUID) {
        const Microphone* selected = selectedMicrophone(input);
        return selected ? selected->name : QStringLiteral("Unavailable — falling back to default");
    }
    const Microphone* fallback = systemDefaultMicrophone(input);
    return fallback ? QStringLiteral("System default (") + fallback->name + QLatin1Char(')')
                    : QStringLiteral("System default");
}

// Puts the active languages on top as one flat list, then a separator, then the others: English
// directly in the menu, the Indian and European ones in nested submenus. A group whose languages
// are all active is left out, so no empty submenu appears.
StatusMenuItem StatusMenuModel::buildLanguageSubmenu(const Input& input) {
    QList<LanguageEntry> active;
    for (const LanguageEntry& entry : fullLanguageList(input))
        if (input.activeLanguageCodes.contains(entry.code))
            active.append(entry);
    std::stable_sort(active.begin(), active.end(),
                     [](const LanguageEntry& a, const LanguageEntry& b) {
                         // QString's operator compares character codes and not by locale, so an
                         // accented initial sorts after "Z".
                         return a.displayName < b.displayName;
                     });

    std::vector<Item> items;
    for (const LanguageEntry& entry : active)
        items.push_back(languageItem(entry, input.preferredLanguage));
    // The separator depends on the collected entries and not on the active codes, which may
    // include some that no group lists.
    if (!active.isEmpty())
        items.push_back(Item::separator());
    // The code "en" alone decides for the whole English group, unlike the other groups, which are
    // filtered entry by entry.
    if (!input.activeLanguageCodes.contains(QStringLiteral("en")))
        for (const LanguageEntry& entry : input.englishLanguages)
            items.push_back(languageItem(entry, input.preferredLanguage));
    const QList<LanguageEntry> indian = inactive(input.indianLanguages, input.activeLanguageCodes);
    if (!indian.isEmpty())
        items.push_back(buildLanguageGroupSubmenu(QStringLiteral("Indian languages"), indian,
                                                  input.preferredLanguage));
    const QList<LanguageEntry> european =
        inactive(input.europeanLanguages, input.activeLanguageCodes);
    if (!european.isEmpty())
        items.push_back(buildLanguageGroupSubmenu(QStringLiteral("European languages"), european,
                                                  input.preferredLanguage));
    return submenu(QStringLiteral("Language: ") + currentLanguageDisplay(input), std::move(items));
}

// Lists the system default first, then each device. The default item follows the system's choice,
// while picking the same device by name pins its identifier; so the default device appears in both
// places and only one of the two is checked.
StatusMenuItem StatusMenuModel::buildMicrophoneSubmenu(const Input& input) {
    const Microphone* fallback = systemDefaultMicrophone(input);
    std::vector<Item> items;
    items.push_back(choice(fallback ? QStringLiteral("System default — ") + fallback->name
                                    : QStringLiteral("System default"),
                           Command::selectMicrophone, std::nullopt,
                           !input.selectedMicrophoneUID.has_value()));
    if (!input.microphones.isEmpty())
        items.push_back(Item::separator());
    for (const Microphone& mic : input.microphones) {
        const QString title =
            mic.isSystemDefault ? mic.name + QStringLiteral(" (system default)") : mic.name;
        // An empty selection equals no identifier, so with the system default in use every device
        // stays unchecked.
        items.push_back(choice(title, Command::selectMicrophone, mic.uniqueID,
                               input.selectedMicrophoneUID == mic.uniqueID));
    }
    // With "usb-1" selected but unplugged, neither the default item nor a device is checked; this
    // line explains why.
    if (input.selectedMicrophoneUID && !selectedMicrophone(input)) {
        items.push_back(Item::separator());
        Item missing =
            action(QStringLiteral("⚠ Selected mic isn't currently connected"), Command::none);
        // Disabled because it only informs; its command is none.
        missing.enabled = false;
        items.push_back(missing);
    }
    return submenu(QStringLiteral("Microphone: ") + currentMicrophoneDisplay(input),
                   std::move(items));
}

// One flag drives both check marks and the title, so they cannot disagree. The values are the
// stored names, which fromRawValue turns back into a mode.
StatusMenuItem StatusMenuModel::buildProcessingModeSubmenu(const Input& input) {
    const bool online = input.processingMode == ProcessingMode::online;
    std::vector<Item> items;
    items.push_back(choice(QStringLiteral("Offline — runs on this computer, no internet"),
                           Command::selectProcessingMode,
                           SettingsEnums::rawValue(ProcessingMode::offline), !online));
    items.push_back(choice(QStringLiteral("Online — fastest, cloud transcription"),
                           Command::selectProcessingMode,
                           SettingsEnums::rawValue(ProcessingMode::online), online));
    return submenu(QStringLiteral("Mode: ") +
                       (online ? QStringLiteral("Online") : QStringLiteral("Offline")),
                   std::move(items));
}

std::vector<StatusMenuItem> StatusMenuModel::build(const Input& input) {
    std::vector<Item> menu;
    // Signed out, the menu ends here with sign-in and quit, and the phase, languages and
    // microphones are not consulted.
    if (!input.signedIn) {
        menu.push_back(action(QStringLiteral("Sign in to Murvane…"), Command::signIn));
        menu.push_back(Item::separator());
        menu.push_back(action(QStringLiteral("Quit Murvane"), Command::quit, QStringLiteral("q")));
        return menu;
    }

    Item status = action(statusLine(input.phase), Command::none);
    // The status line is a label, not something to choose.
    status.enabled = false;
    menu.push_back(status);
    menu.push_back(Item::separator());
    const AppPhase::Kind kind = input.phase.kind();
    // Both labels send the same toggle command, so the receiver decides by its own phase whether
    // to start or stop.
    menu.push_back(action(kind == AppPhase::Kind::recording ? QStringLiteral("Stop Recording")
                                                            : QStringLiteral("Start Recording"),
                          Command::toggleRecording));
    // Cancel is offered only while transcribing or refining; idle, recording, uploading and error
    // do not show it.
    if (kind == AppPhase::Kind::transcribing || kind == AppPhase::Kind::refining)
        menu.push_back(action(QStringLiteral("Cancel"), Command::cancel));
    menu.push_back(Item::separator());
    menu.push_back(buildLanguageSubmenu(input));
    menu.push_back(buildMicrophoneSubmenu(input));
    menu.push_back(buildProcessingModeSubmenu(input));
    menu.push_back(Item::separator());
    menu.push_back(
        action(QStringLiteral("Transcripts…"), Command::openTranscripts, QStringLiteral("t")));
    menu.push_back(action(QStringLiteral("Stats…"), Command::openStats));
    menu.push_back(action(QStringLiteral("Format History…"), Command::openFormatHistory));
    menu.push_back(action(QStringLiteral("Settings…"), Command::openSettings, QStringLiteral(",")));
    menu.push_back(action(QStringLiteral("Check for Updates…"), Command::checkForUpdates));
    menu.push_back(action(QStringLiteral("Re-run Onboarding…"), Command::openOnboarding));
    menu.push_back(Item::separator());
    menu.push_back(action(QStringLiteral("Quit Murvane"), Command::quit, QStringLiteral("q")));
    return menu;
}
