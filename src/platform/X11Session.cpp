#include "platform/X11Session.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

namespace {

int g_firstError = 0;

int recordError(Display*, XErrorEvent* event) {
    if (g_firstError == 0)
        g_firstError = event->error_code;
    return 0;
}

} // namespace

namespace X11Session {

_XDisplay* display() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

bool isAvailable() {
    return display() != nullptr;
}

QString unavailableMessage() {
    return QStringLiteral("This needs an X11 session. Global shortcuts and paste at the cursor "
                          "are not available here; text is copied to your clipboard instead.");
}

QList<ModifierKey> modifierKeys(_XDisplay* display) {
    QList<ModifierKey> keys;
    XModifierKeymap* map = XGetModifierMapping(display);
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            const KeyCode keycode = map->modifiermap[modifier * map->max_keypermod + i];
            if (keycode != 0)
                keys.append({keycode, 1u << modifier});
        }
    }
    XFreeModifiermap(map);
    return keys;
}

} // namespace X11Session

X11ErrorTrap::X11ErrorTrap(_XDisplay* display)
    : m_display(display)
    , m_savedError(g_firstError) {
    XSync(m_display, False);
    g_firstError = 0;
    m_previousHandler = reinterpret_cast<void*>(XSetErrorHandler(recordError));
}

X11ErrorTrap::~X11ErrorTrap() {
    XSync(m_display, False);
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(m_previousHandler));
    g_firstError = m_savedError;
}

int X11ErrorTrap::sync() {
    XSync(m_display, False);
    const int error = g_firstError;
    g_firstError = 0;
    return error;
}
