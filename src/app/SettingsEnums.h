/*
 * Declares the stored settings enumerations with a list of cases for each, and reads stored text
 * back by running rawValue over such a list. Writing and reading thus share one set of names.
 */
#pragma once

#include "delivery/OutputMode.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The enumerations the settings model persists. Each is stored as its case name.

enum class ProcessingMode { offline, online };
enum class TriggerStyle { oneShortcut, twoShortcuts };
enum class AutoDeleteAudioOption { never, after7Days, after30Days, after90Days, immediately };

namespace SettingsEnums {

// A case missing from its list can still be written but is not recognised when read back.
inline constexpr std::array outputModes{OutputMode::pasteAtCursor, OutputMode::clipboardOnly};
inline constexpr std::array processingModes{ProcessingMode::offline, ProcessingMode::online};
inline constexpr std::array triggerStyles{TriggerStyle::oneShortcut, TriggerStyle::twoShortcuts};
inline constexpr std::array autoDeleteAudioOptions{
    AutoDeleteAudioOption::never, AutoDeleteAudioOption::after7Days,
    AutoDeleteAudioOption::after30Days, AutoDeleteAudioOption::after90Days,
    AutoDeleteAudioOption::immediately};

// These overloads must stay above the template: the enumerations live outside this namespace, so
// argument-dependent lookup would not find later ones.
QString rawValue(OutputMode value);
QString rawValue(ProcessingMode value);
QString rawValue(TriggerStyle value);
QString rawValue(AutoDeleteAudioOption value);

// The case whose name equals the text exactly (case-sensitive), or nothing.
template <typename Enum, std::size_t N>
std::optional<Enum> fromRawValue(const std::array<Enum, N>& cases, const QString& text) {
    for (Enum value : cases) {
        // "online" yields ProcessingMode::online, whereas "Online" matches nothing.
        if (rawValue(value) == text)
            return value;
    }
    return std::nullopt;
}

} // namespace SettingsEnums
