#pragma once

#include "platform/FrontWindow.h"

#include <QKeyCombination>

#include <optional>

// Terminals read Ctrl+C as an interrupt of their running job and Ctrl+V as a literal key: they
// are copied from and pasted into with keys of their own. A window is a terminal when its
// WM_CLASS is in the table of known terminals, or when its process holds a pseudo-terminal
// master; a terminal the table does not know is treated as xterm is.
namespace TerminalKeys {

struct Keys {
    // The key that copies the terminal's selection to the clipboard; nothing for terminals
    // whose selection is the PRIMARY selection alone (xterm, urxvt).
    std::optional<QKeyCombination> copy;
    QKeyCombination paste;
    // Whether the paste key inserts the PRIMARY selection: the text goes there too.
    bool pastesPrimary = false;
};

// The keys of the terminal the window belongs to; nothing when it is no terminal.
std::optional<Keys> of(const FrontWindowInfo& window);

} // namespace TerminalKeys
