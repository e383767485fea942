#include "platform/HotkeyGrabber.h"

#include "platform/X11HotkeyGrabber.h"

HotkeyGrabber& HotkeyGrabber::system() {
    static X11HotkeyGrabber grabber;
    return grabber;
}
