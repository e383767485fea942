/*
 * Logs the setter calls as prefixed strings and leaves the stored input alone, so tests read the
 * log: clearing the language adds "language:none".
 */
#include "fakes/FakeMenuBarEnvironment.h"

namespace {

QString orNone(const std::optional<QString>& value) {
    return value.value_or(QStringLiteral("none"));
}

} // namespace

StatusMenuModel::Input FakeMenuBarEnvironment::menuInput() const {
    // Works on a copy, so currentPhase decides the phase whatever input.phase holds.
    StatusMenuModel::Input result = input;
    result.phase = currentPhase;
    return result;
}

void FakeMenuBarEnvironment::setPreferredLanguage(const std::optional<QString>& code) {
    calls << QStringLiteral("language:") + orNone(code);
}

void FakeMenuBarEnvironment::setSelectedMicrophoneUID(const std::optional<QString>& uniqueID) {
    calls << QStringLiteral("microphone:") + orNone(uniqueID);
}

void FakeMenuBarEnvironment::setProcessingMode(ProcessingMode mode) {
    calls << QStringLiteral("mode:") + SettingsEnums::rawValue(mode);
}
