/*
 * Maps each settings enumeration to the text it is stored under. Changing one of these strings
 * makes values saved under the old one unreadable, since the lookup in the header compares against
 * exactly this output.
 */
#include "app/SettingsEnums.h"

namespace SettingsEnums {

// Only clipboardOnly is tested, so a further output mode would be stored as pasteAtCursor until it
// gets its own branch.
QString rawValue(OutputMode value) {
    return value == OutputMode::clipboardOnly ? QStringLiteral("clipboardOnly")
                                              : QStringLiteral("pasteAtCursor");
}

QString rawValue(ProcessingMode value) {
    return value == ProcessingMode::online ? QStringLiteral("online") : QStringLiteral("offline");
}

QString rawValue(TriggerStyle value) {
    return value == TriggerStyle::twoShortcuts ? QStringLiteral("twoShortcuts")
                                               : QStringLiteral("oneShortcut");
}

QString rawValue(AutoDeleteAudioOption value) {
    switch (value) {
    case AutoDeleteAudioOption::never:
        return QStringLiteral("never");
    case AutoDeleteAudioOption::after7Days:
        return QStringLiteral("after7Days");
    case AutoDeleteAudioOption::after30Days:
        return QStringLiteral("after30Days");
    case AutoDeleteAudioOption::after90Days:
        return QStringLiteral("after90Days");
    case AutoDeleteAudioOption::immediately:
        return QStringLiteral("immediately");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

} // namespace SettingsEnums
