#pragma once

#include <Qt>

// Between Qt's key codes and X11 key symbols, for the keys a shortcut or a watched key can use:
// Latin-1 characters, Escape, editing and navigation keys, F1..F35.
namespace X11KeyMapping {

// The key symbol of a Qt key, or 0 when it has none here.
unsigned long keysymForKey(int qtKey);

// The Qt key of a key symbol (letters in either case give the letter's key), or 0.
int keyForKeysym(unsigned long keysym);

// X modifier mask bits (Shift, Control, Mod1 = Alt, Mod4 = Super) of Qt modifiers, and back.
unsigned int maskForModifiers(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers modifiersForMask(unsigned int mask);

} // namespace X11KeyMapping
