#include "platform/X11HotkeyGrabber.h"

#include "platform/X11KeyMapping.h"
#include "platform/X11Session.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QLoggingCategory>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <array>
#include <utility>
#include <xcb/xproto.h>

Q_LOGGING_CATEGORY(lcHotkeys, "com.murvane.mac.Hotkeys")

namespace {

constexpr unsigned int kShortcutModifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

// The modifier bit that Num Lock sets on this server, or 0.
unsigned int numLockMask(Display* display) {
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    for (const auto& key : X11Session::modifierKeys(display)) {
        if (numLock != 0 && key.keycode == numLock)
            return key.mask;
    }
    return 0;
}

std::array<unsigned int, 4> lockCombinations(Display* display) {
    const unsigned int numLock = numLockMask(display);
    return {0u, LockMask, numLock, LockMask | numLock};
}

} // namespace

X11HotkeyGrabber::X11HotkeyGrabber(QObject* parent)
    : HotkeyGrabber(parent) {}

X11HotkeyGrabber::~X11HotkeyGrabber() {
    if (X11Session::display()) {
        for (const Grab& grab : std::as_const(m_grabs))
            release(grab);
    }
    if (m_filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

std::variant<int, HotkeyError> X11HotkeyGrabber::grab(QKeyCombination combination) {
    Display* display = X11Session::display();
    if (!display)
        return HotkeyError::noX11Session;
    const unsigned long keysym = X11KeyMapping::keysymForKey(combination.key());
    const KeyCode keycode = keysym ? XKeysymToKeycode(display, keysym) : 0;
    if (keycode == 0)
        return HotkeyError::unsupportedKey;

    const Grab grab{keycode, X11KeyMapping::maskForModifiers(combination.keyboardModifiers())};
    for (const Grab& existing : std::as_const(m_grabs)) {
        if (existing.keycode == grab.keycode && existing.modifiers == grab.modifiers)
            return HotkeyError::alreadyGrabbed;
    }

    X11ErrorTrap trap(display);
    const Window root = DefaultRootWindow(display);
    for (unsigned int locks : lockCombinations(display))
        XGrabKey(display, grab.keycode, grab.modifiers | locks, root, False, GrabModeAsync,
                 GrabModeAsync);
    if (const int error = trap.sync(); error != 0) {
        // Some lock combinations may have been taken before the refusal: give them back.
        release(grab);
        trap.sync();
        qCInfo(lcHotkeys) << "grab of" << QKeySequence(combination).toString() << "refused, X error"
                          << error;
        return error == BadAccess ? HotkeyError::alreadyGrabbed : HotkeyError::unsupportedKey;
    }

    if (!m_filterInstalled) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filterInstalled = true;
    }
    const int id = m_nextId++;
    m_grabs.insert(id, grab);
    return id;
}

void X11HotkeyGrabber::ungrab(int id) {
    const auto it = m_grabs.constFind(id);
    if (it == m_grabs.cend())
        return;
    const Grab grab = *it;
    m_grabs.erase(it);
    if (Display* display = X11Session::display()) {
        X11ErrorTrap trap(display);
        release(grab);
    }
}

void X11HotkeyGrabber::release(const Grab& grab) {
    Display* display = X11Session::display();
    const Window root = DefaultRootWindow(display);
    for (unsigned int locks : lockCombinations(display))
        XUngrabKey(display, grab.keycode, grab.modifiers | locks, root);
    XFlush(display);
}

bool X11HotkeyGrabber::isShortcutKeyDown() const {
    Display* display = X11Session::display();
    if (!display || m_shortcutKeysDown.isEmpty())
        return false;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (auto it = m_shortcutKeysDown.begin(); it != m_shortcutKeysDown.end();) {
        if (keys[*it / 8] & (1 << (*it % 8)))
            return true;
        it = m_shortcutKeysDown.erase(it);
    }
    return false;
}

void X11HotkeyGrabber::reportRelease() {
    m_releaseCheckPending = false;
    const QSet<unsigned int> released = std::exchange(m_releasedKeycodes, {});
    Display* display = X11Session::display();
    if (!display)
        return;
    // A held key auto-repeats as release and press pairs while the server still has it down.
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (const unsigned int keycode : released) {
        const bool down = keys[keycode / 8] & (1 << (keycode % 8));
        if (!down && !m_heldKeycodes.contains(keycode)) {
            emit shortcutKeyReleased();
            return;
        }
    }
}

bool X11HotkeyGrabber::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const int type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Press and release events share one layout.
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    const unsigned int modifiers = key->state & kShortcutModifiers;
    for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it) {
        if (it->keycode != key->detail)
            continue;
        if (type == XCB_KEY_RELEASE) {
            m_heldKeycodes.remove(key->detail);
            m_releaseTimes.insert(key->detail, key->time);
            m_releasedKeycodes.insert(key->detail);
            // Judged after the whole batch of events (a repeat's press may follow in it), once
            // for however many releases the batch holds.
            if (!m_releaseCheckPending) {
                m_releaseCheckPending = true;
                QMetaObject::invokeMethod(this, &X11HotkeyGrabber::reportRelease,
                                          Qt::QueuedConnection);
            }
            return false;
        }
        if (it->modifiers != modifiers)
            continue;
        // A held key repeats: as presses alone, or as release and press with one time stamp.
        const bool repeat =
            m_heldKeycodes.contains(key->detail) || m_releaseTimes.value(key->detail) == key->time;
        m_heldKeycodes.insert(key->detail);
        m_shortcutKeysDown.insert(key->detail);
        if (!repeat) {
            // Handlers run after Qt has finished with this event, never inside the filter.
            QMetaObject::invokeMethod(
                this, [this, id = it.key()] { emit activated(id); }, Qt::QueuedConnection);
        }
        return true;
    }
    return false;
}
