#pragma once

#include <QList>
#include <QString>

struct _XDisplay;

// The X11 connection the application runs on. Global shortcuts, synthesized keys, key
// observation and the front window exist only in an X11 session; elsewhere (Wayland, no
// display) every such service reports itself unavailable with unavailableMessage().
namespace X11Session {

// Qt's own Xlib connection, or nullptr when the application does not run on X11.
_XDisplay* display();

bool isAvailable();

QString unavailableMessage();

// The keys that act as modifiers on the display, each with its modifier bit (ShiftMask,
// ControlMask, Mod1Mask, ...).
struct ModifierKey {
    unsigned int keycode;
    unsigned int mask;
};
QList<ModifierKey> modifierKeys(_XDisplay* display);

} // namespace X11Session

// Collects the X errors of the requests made while it lives. Qt's connection answers errors
// asynchronously, so sync() makes a round trip first. Main thread only.
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(_XDisplay* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Waits for the server to answer everything sent so far; the first X error code, or 0.
    int sync();

private:
    _XDisplay* m_display;
    void* m_previousHandler;
    int m_savedError;
};
