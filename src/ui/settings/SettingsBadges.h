#pragma once

#include "app/SettingsTab.h"

#include <QString>

#include <optional>

class AppSettings;

// The badge a sidebar row shows: "3/9" assigned format slots on Formats (also "0/9"), the
// number of terms on Vocabulary when there are any, nothing elsewhere.
namespace SettingsBadges {

std::optional<QString> badge(SettingsTab tab, const AppSettings& settings);

} // namespace SettingsBadges
