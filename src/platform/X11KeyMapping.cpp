#include "platform/X11KeyMapping.h"

#include <X11/X.h>
#include <X11/keysym.h>
#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<int, unsigned long>, 19> kSpecialKeys{{
    {Qt::Key_Escape, XK_Escape},
    {Qt::Key_Tab, XK_Tab},
    {Qt::Key_Backtab, XK_ISO_Left_Tab},
    {Qt::Key_Backspace, XK_BackSpace},
    {Qt::Key_Return, XK_Return},
    {Qt::Key_Enter, XK_KP_Enter},
    {Qt::Key_Insert, XK_Insert},
    {Qt::Key_Delete, XK_Delete},
    {Qt::Key_Pause, XK_Pause},
    {Qt::Key_Print, XK_Print},
    {Qt::Key_Home, XK_Home},
    {Qt::Key_End, XK_End},
    {Qt::Key_Left, XK_Left},
    {Qt::Key_Up, XK_Up},
    {Qt::Key_Right, XK_Right},
    {Qt::Key_Down, XK_Down},
    {Qt::Key_PageUp, XK_Page_Up},
    {Qt::Key_PageDown, XK_Page_Down},
    {Qt::Key_Menu, XK_Menu},
}};

bool isLatin1(unsigned long code) {
    return (code >= 0x20 && code <= 0x7e) || (code >= 0xa0 && code <= 0xff);
}

} // namespace

namespace X11KeyMapping {

unsigned long keysymForKey(int qtKey) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return XK_a + static_cast<unsigned long>(qtKey - Qt::Key_A);
    if (qtKey >= 0 && isLatin1(static_cast<unsigned long>(qtKey)))
        return static_cast<unsigned long>(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return XK_F1 + static_cast<unsigned long>(qtKey - Qt::Key_F1);
    for (const auto& [key, keysym] : kSpecialKeys) {
        if (key == qtKey)
            return keysym;
    }
    return 0;
}

int keyForKeysym(unsigned long keysym) {
    if (keysym >= XK_a && keysym <= XK_z)
        return Qt::Key_A + static_cast<int>(keysym - XK_a);
    if (isLatin1(keysym))
        return static_cast<int>(keysym);
    if (keysym >= XK_F1 && keysym <= XK_F35)
        return Qt::Key_F1 + static_cast<int>(keysym - XK_F1);
    for (const auto& [key, sym] : kSpecialKeys) {
        if (sym == keysym)
            return key;
    }
    return 0;
}

unsigned int maskForModifiers(Qt::KeyboardModifiers modifiers) {
    unsigned int mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= ShiftMask;
    if (modifiers & Qt::ControlModifier)
        mask |= ControlMask;
    if (modifiers & Qt::AltModifier)
        mask |= Mod1Mask;
    if (modifiers & Qt::MetaModifier)
        mask |= Mod4Mask;
    return mask;
}

Qt::KeyboardModifiers modifiersForMask(unsigned int mask) {
    Qt::KeyboardModifiers modifiers;
    if (mask & ShiftMask)
        modifiers |= Qt::ShiftModifier;
    if (mask & ControlMask)
        modifiers |= Qt::ControlModifier;
    if (mask & Mod1Mask)
        modifiers |= Qt::AltModifier;
    if (mask & Mod4Mask)
        modifiers |= Qt::MetaModifier;
    return modifiers;
}

} // namespace X11KeyMapping
