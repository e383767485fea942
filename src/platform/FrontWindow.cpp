/*
 * Supplies one X11 window reader, created on first use and shared.
 */
#include "platform/FrontWindow.h"

#include "platform/X11FrontWindow.h"

FrontWindow& FrontWindow::system() {
    static X11FrontWindow window;
    return window;
}
