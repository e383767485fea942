/*
 * Defines the named shortcuts with their default keys, works out which key applies to a name, and
 * renders keys as text. The names are built on first use and live until the program ends, so
 * references and pointers to them stay valid.
 */
#include "app/HotkeyName.h"

#include "core/UserDefaults.h"

#include <QKeySequence>

namespace {

// Takes an index from 0 to 8. Index 4 gives "formatSlot5" with Ctrl+Alt+5, since Qt::Key_1 + 4 is
// Qt::Key_5.
HotkeyName formatSlot(int index) {
    return {QStringLiteral("formatSlot%1").arg(index + 1),
            QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key(Qt::Key_1 + index))};
}

} // namespace

const HotkeyName& HotkeyName::toggleRecording() {
    static const HotkeyName name{QStringLiteral("toggleRecording"),
                                 QKeyCombination(Qt::ControlModifier, Qt::Key_Period)};
    return name;
}

const HotkeyName& HotkeyName::startRecording() {
    static const HotkeyName name{QStringLiteral("startRecording"), std::nullopt};
    return name;
}

const HotkeyName& HotkeyName::stopRecording() {
    static const HotkeyName name{QStringLiteral("stopRecording"), std::nullopt};
    return name;
}

const QList<HotkeyName>& HotkeyName::formatSlots() {
    static const QList<HotkeyName> names = [] {
        QList<HotkeyName> slotNames;
        for (int i = 0; i < 9; ++i)
            slotNames.append(formatSlot(i));
        return slotNames;
    }();
    return names;
}

const QList<HotkeyName>& HotkeyName::all() {
    static const QList<HotkeyName> names =
        QList<HotkeyName>{toggleRecording(), startRecording(), stopRecording()} + formatSlots();
    return names;
}

std::optional<QKeyCombination> HotkeyName::shortcut(const UserDefaults& defaults) const {
    // No entry and empty text differ here: the first falls back to the default, the second means
    // no shortcut even where a default exists.
    const auto stored = defaults.string(name);
    if (!stored)
        return defaultShortcut;
    if (stored->isEmpty())
        return std::nullopt;
    const QKeySequence sequence = QKeySequence::fromString(*stored, QKeySequence::PortableText);
    if (sequence.isEmpty() || sequence[0].key() == Qt::Key_unknown)
        return defaultShortcut; // unreadable: as if nothing were stored
    // Only the first combination of a sequence counts: "Ctrl+K, Ctrl+C" gives Ctrl+K.
    return sequence[0];
}

// The order of the checks fixes the order of the caps, so Shift+Ctrl+A gives "Ctrl", "Shift", "A".
QStringList HotkeyName::keyCaps(QKeyCombination shortcut) {
    QStringList caps;
    const Qt::KeyboardModifiers modifiers = shortcut.keyboardModifiers();
    if (modifiers & Qt::ControlModifier)
        caps.append(QStringLiteral("Ctrl"));
    if (modifiers & Qt::AltModifier)
        caps.append(QStringLiteral("Alt"));
    if (modifiers & Qt::ShiftModifier)
        caps.append(QStringLiteral("Shift"));
    if (modifiers & Qt::MetaModifier)
        caps.append(QStringLiteral("Meta"));
    caps.append(QKeySequence(shortcut.key()).toString(QKeySequence::NativeText));
    return caps;
}

QString HotkeyName::displayText(QKeyCombination shortcut) {
    return keyCaps(shortcut).join(QLatin1Char('+'));
}
