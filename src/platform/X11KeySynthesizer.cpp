#include "platform/X11KeySynthesizer.h"

#include "platform/X11KeyMapping.h"
#include "platform/X11Session.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <vector>

namespace {

// The keys currently down that act as modifiers (Shift, Control, Alt, Super, ...).
std::vector<KeyCode> heldModifierKeys(Display* display) {
    char keys[32] = {};
    XQueryKeymap(display, keys);
    std::vector<KeyCode> held;
    for (const auto& key : X11Session::modifierKeys(display)) {
        if (keys[key.keycode / 8] & (1 << (key.keycode % 8)))
            held.push_back(static_cast<KeyCode>(key.keycode));
    }
    return held;
}

void appendModifierKeys(Display* display, Qt::KeyboardModifiers modifiers,
                        std::vector<KeyCode>& keys) {
    const std::pair<Qt::KeyboardModifier, KeySym> table[] = {
        {Qt::ControlModifier, XK_Control_L},
        {Qt::AltModifier, XK_Alt_L},
        {Qt::ShiftModifier, XK_Shift_L},
        {Qt::MetaModifier, XK_Super_L},
    };
    for (const auto& [modifier, keysym] : table) {
        if (modifiers & modifier)
            keys.push_back(XKeysymToKeycode(display, keysym));
    }
}

} // namespace

bool X11KeySynthesizer::isAvailable() const {
    Display* display = X11Session::display();
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    return display && XTestQueryExtension(display, &event, &error, &major, &minor);
}

bool X11KeySynthesizer::send(QKeyCombination combination) {
    if (!isAvailable())
        return false;
    Display* display = X11Session::display();
    const unsigned long keysym = X11KeyMapping::keysymForKey(combination.key());
    const KeyCode key = keysym ? XKeysymToKeycode(display, keysym) : 0;
    std::vector<KeyCode> modifiers;
    appendModifierKeys(display, combination.keyboardModifiers(), modifiers);
    if (key == 0 || std::find(modifiers.begin(), modifiers.end(), 0) != modifiers.end())
        return false;

    for (KeyCode held : heldModifierKeys(display))
        XTestFakeKeyEvent(display, held, False, CurrentTime);
    for (KeyCode modifier : modifiers)
        XTestFakeKeyEvent(display, modifier, True, CurrentTime);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
    XFlush(display);
    return true;
}
