/*
 * Works out sidebar badges afresh from the current settings on each call and keeps no state, so
 * the caller has to ask again after a change.
 */
#include "ui/settings/SettingsBadges.h"

#include "app/AppSettings.h"

#include <algorithm>

namespace SettingsBadges {

std::optional<QString> badge(SettingsTab tab, const AppSettings& settings) {
    switch (tab) {
    case SettingsTab::formats: {
        const AppSettings::FormatSlots assignments = settings.formatSlots();
        // Only filled slots count: with three filled out of nine the result is "3/9".
        const auto assigned = std::count_if(assignments.begin(), assignments.end(),
                                            [](const auto& slot) { return slot.has_value(); });
        return QStringLiteral("%1/%2").arg(assigned).arg(AppSettings::formatSlotCount);
    }
    case SettingsTab::vocabulary: {
        const qsizetype terms = settings.customVocabulary().size();
        return terms == 0 ? std::nullopt : std::optional(QString::number(terms));
    }
    default:
        return std::nullopt;
    }
}

} // namespace SettingsBadges
