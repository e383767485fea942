#pragma once

#include <QString>

#include <array>
#include <optional>

// The panes of the settings window, in sidebar order ("account" is reached from its chip).
enum class SettingsTab {
    general,
    recording,
    formats,
    shortcuts,
    languages,
    vocabulary,
    privacy,
    account
};

namespace SettingsTabs {

inline constexpr std::array all{
    SettingsTab::general,   SettingsTab::recording,  SettingsTab::formats, SettingsTab::shortcuts,
    SettingsTab::languages, SettingsTab::vocabulary, SettingsTab::privacy, SettingsTab::account};

QString rawValue(SettingsTab tab);
QString title(SettingsTab tab);
// The name of the tab's symbol (SymbolIcons).
QString icon(SettingsTab tab);
std::optional<SettingsTab> fromRawValue(const QString& text);

} // namespace SettingsTabs
