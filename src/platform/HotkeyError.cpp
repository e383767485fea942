/*
 * Turns a grab failure into a sentence for the user; a value outside the enumeration falls through
 * the switch to an empty string.
 */
#include "platform/HotkeyError.h"

#include "platform/X11Session.h"

QString message(HotkeyError error) {
    switch (error) {
    case HotkeyError::noX11Session:
        return X11Session::unavailableMessage();
    case HotkeyError::unsupportedKey:
        return QStringLiteral("This key can't be used as a global shortcut.");
    case HotkeyError::alreadyGrabbed:
        return QStringLiteral("Another application already uses this shortcut.");
    }
    return {};
}
