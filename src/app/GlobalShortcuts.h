#pragma once

#include "app/HotkeyName.h"
#include "platform/HotkeyError.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

class HotkeyGrabber;
class UserDefaults;

// The named global shortcuts: each name has the user's key (or its default), key-down
// handlers, and is enabled (its key taken system-wide) or disabled. A key that cannot be
// taken is reported through registrationError() and registrationFailed(). Main thread only.
class GlobalShortcuts : public QObject {
    Q_OBJECT
public:
    GlobalShortcuts(HotkeyGrabber& grabber, UserDefaults& defaults, QObject* parent = nullptr);
    ~GlobalShortcuts() override;

    // Over the desktop session and the application's preferences.
    static GlobalShortcuts& shared();

    // The grabber that takes the keys.
    HotkeyGrabber& grabber() const { return m_grabber; }

    std::optional<QKeyCombination> shortcut(const HotkeyName& name) const;
    // Stores the user's choice (nothing: no shortcut); an enabled name takes the new key at once.
    void setShortcut(const HotkeyName& name, std::optional<QKeyCombination> shortcut);
    // Forgets the user's choice, so that the default applies again.
    void resetShortcut(const HotkeyName& name);

    // Adds a handler run on every press of the name's shortcut while it is enabled.
    void onKeyDown(const HotkeyName& name, std::function<void()> handler);

    void enable(const QList<HotkeyName>& names);
    void disable(const QList<HotkeyName>& names);
    bool isEnabled(const HotkeyName& name) const;

    // Gives every key back while the user records a new shortcut, so that pressing a key that
    // is in use records it instead of running it; enabled names take their keys again after.
    void setSuspended(bool suspended);
    bool isSuspended() const { return m_suspended; }

    // Why the enabled name's key could not be taken, if it could not.
    std::optional<HotkeyError> registrationError(const HotkeyName& name) const;

signals:
    void shortcutChanged(const QString& name);
    void registrationFailed(const QString& name, const QString& message);

private:
    void grab(const QString& name);
    void release(const QString& name);
    void activate(int grabId);
    const HotkeyName* find(const QString& name) const;

    HotkeyGrabber& m_grabber;
    UserDefaults& m_defaults;
    QHash<QString, QList<std::function<void()>>> m_handlers;
    QSet<QString> m_enabled;
    QHash<QString, int> m_grabIds;
    QHash<QString, HotkeyError> m_errors;
    bool m_suspended = false;
};
