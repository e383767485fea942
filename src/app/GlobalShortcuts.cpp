/*
 * Holds a system-wide grab for each enabled name whose key could be taken. Enabling a name,
 * changing its key or ending a suspension leads to grab(), which reads the key from the
 * preferences and records either a grab id or an error. A press comes back from the grabber as
 * that id, which activate() turns into the name and its handlers. Enabled names are kept apart
 * from grab ids, because a name can be enabled while it holds no key: during a suspension, after a
 * failure or when it has no shortcut.
 */
#include "app/GlobalShortcuts.h"

#include "core/UserDefaults.h"
#include "platform/HotkeyGrabber.h"

#include <QKeySequence>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcShortcuts, "com.murvane.mac.Shortcuts")

GlobalShortcuts::GlobalShortcuts(HotkeyGrabber& grabber, UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_grabber(grabber)
    , m_defaults(defaults) {
    connect(&m_grabber, &HotkeyGrabber::activated, this, &GlobalShortcuts::activate);
}

GlobalShortcuts::~GlobalShortcuts() {
    for (const int id : std::as_const(m_grabIds))
        m_grabber.ungrab(id);
}

GlobalShortcuts& GlobalShortcuts::shared() {
    static GlobalShortcuts shortcuts(HotkeyGrabber::system(), UserDefaults::standard());
    return shortcuts;
}

const HotkeyName* GlobalShortcuts::find(const QString& name) const {
    for (const HotkeyName& candidate : HotkeyName::all()) {
        if (candidate.name == name)
            return &candidate;
    }
    return nullptr;
}

std::optional<QKeyCombination> GlobalShortcuts::shortcut(const HotkeyName& name) const {
    return name.shortcut(m_defaults);
}

void GlobalShortcuts::setShortcut(const HotkeyName& name, std::optional<QKeyCombination> shortcut) {
    // Stored before grab() runs, because grab() reads the key back from the preferences. No
    // shortcut becomes empty text, which HotkeyName::shortcut() tells apart from a missing entry.
    m_defaults.setValue(name.name,
                        shortcut ? QKeySequence(*shortcut).toString(QKeySequence::PortableText)
                                 : QString());
    if (isEnabled(name)) {
        // The old grab must go first: grab() would overwrite its id in m_grabIds, and the old key
        // could then no longer be given back.
        release(name.name);
        grab(name.name);
    }
    emit shortcutChanged(name.name);
}

void GlobalShortcuts::resetShortcut(const HotkeyName& name) {
    m_defaults.remove(name.name);
    if (isEnabled(name)) {
        release(name.name);
        grab(name.name);
    }
    emit shortcutChanged(name.name);
}

void GlobalShortcuts::onKeyDown(const HotkeyName& name, std::function<void()> handler) {
    m_handlers[name.name].append(std::move(handler));
}

void GlobalShortcuts::enable(const QList<HotkeyName>& names) {
    for (const HotkeyName& name : names) {
        if (m_grabIds.contains(name.name))
            continue; // enabled and taken already; a name that failed is tried again
        // Entered even if grab() then takes nothing, so that a later setShortcut() or the end of a
        // suspension tries the name again.
        m_enabled.insert(name.name);
        grab(name.name);
    }
}

void GlobalShortcuts::disable(const QList<HotkeyName>& names) {
    for (const HotkeyName& name : names) {
        m_enabled.remove(name.name);
        release(name.name);
        m_errors.remove(name.name);
    }
}

bool GlobalShortcuts::isEnabled(const HotkeyName& name) const {
    return m_enabled.contains(name.name);
}

void GlobalShortcuts::setSuspended(bool suspended) {
    if (m_suspended == suspended)
        return;
    m_suspended = suspended;
    for (const QString& name : std::as_const(m_enabled)) {
        if (suspended)
            release(name);
        else
            grab(name);
    }
}

std::optional<HotkeyError> GlobalShortcuts::registrationError(const HotkeyName& name) const {
    const auto it = m_errors.constFind(name.name);
    if (it == m_errors.cend())
        return std::nullopt;
    return *it;
}

void GlobalShortcuts::grab(const QString& name) {
    // Clearing the error first means that a name left without a key, or one handled during a
    // suspension, reports no stale failure.
    m_errors.remove(name);
    const HotkeyName* hotkey = find(name);
    const auto key = hotkey ? shortcut(*hotkey) : std::nullopt;
    if (m_suspended || !key)
        return;
    const auto result = m_grabber.grab(*key);
    if (const int* id = std::get_if<int>(&result)) {
        m_grabIds.insert(name, *id);
        return;
    }
    const HotkeyError error = std::get<HotkeyError>(result);
    m_errors.insert(name, error);
    qCWarning(lcShortcuts) << "shortcut" << name << "(" << HotkeyName::displayText(*key)
                           << ") not registered:" << message(error);
    emit registrationFailed(name, message(error));
}

void GlobalShortcuts::release(const QString& name) {
    if (const auto it = m_grabIds.constFind(name); it != m_grabIds.cend()) {
        m_grabber.ungrab(*it);
        m_grabIds.erase(it);
    }
}

void GlobalShortcuts::activate(int grabId) {
    // Looks the name up by value. An id that is no longer held gives an empty name, and the press
    // is dropped.
    const QString name = m_grabIds.key(grabId);
    if (name.isEmpty())
        return;
    // A handler may change the shortcuts: run over a copy.
    const QList<std::function<void()>> handlers = m_handlers.value(name);
    for (const auto& handler : handlers)
        handler();
}
