#pragma once

#include "platform/FrontWindow.h"

#include <QKeyCombination>

#include <optional>

// Terminals read Ctrl+C as an interrupt of their running job and Ctrl+V as a literal key: text
// is copied from them through the PRIMARY selection and pasted with their own keys. The
// terminals are known by WM_CLASS, in one table.
namespace TerminalKeys {

// The paste keys of the terminal the window belongs to; nothing when it is no terminal.
std::optional<QKeyCombination> pasteKeys(const FrontWindowInfo& window);

// Whether the paste keys insert the PRIMARY selection rather than the clipboard.
bool pastesPrimary(QKeyCombination paste);

} // namespace TerminalKeys
