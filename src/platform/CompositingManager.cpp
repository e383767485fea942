/*
 * Reports whether translucent windows can be used, on X11 by looking for the owner of the
 * compositor's selection.
 */
#include "platform/CompositingManager.h"

#include "platform/X11Session.h"

#include <QByteArray>
#include <QGuiApplication>

#include <X11/Xlib.h>

bool CompositingManager::isRunning() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    Display* display = X11Session::display();
    if (!display)
        return false;
    // For screen 0 the name is "_NET_WM_CM_S0".
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    const Atom atom = XInternAtom(display, selection.constData(), False);
    return XGetSelectionOwner(display, atom) != None;
}
