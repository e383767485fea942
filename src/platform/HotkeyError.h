#pragma once

#include <QString>

// Why a global key could not be registered.
enum class HotkeyError {
    noX11Session,
    unsupportedKey,
    alreadyGrabbed,
};

QString message(HotkeyError error);
