#pragma once

#include <X11/Xlib.h>

// Another X client that holds a key grab for as long as it lives.
class OtherClientGrab {
public:
    OtherClientGrab(unsigned long keysym, unsigned int modifiers)
        : m_display(XOpenDisplay(nullptr)) {
        XGrabKey(m_display, XKeysymToKeycode(m_display, keysym), modifiers,
                 DefaultRootWindow(m_display), False, GrabModeAsync, GrabModeAsync);
        XSync(m_display, False);
    }
    ~OtherClientGrab() { XCloseDisplay(m_display); }
    OtherClientGrab(const OtherClientGrab&) = delete;
    OtherClientGrab& operator=(const OtherClientGrab&) = delete;

private:
    Display* m_display;
};

// Xlib's macros clash with Qt's names in the headers that may follow.
#undef Bool
#undef Status
#undef None
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut
#undef FontChange
#undef Expose
#undef CursorShape
#undef Unsorted
#undef Always
#undef Success
