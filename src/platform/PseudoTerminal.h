#pragma once

#include <QtGlobal>

// Pseudo-terminals of local processes, read from /proc.
namespace PseudoTerminal {

// Whether the process of this user holds the master side of a pseudo-terminal (an open
// /dev/ptmx), as every terminal emulator does for the shell it runs. False for a process that
// is gone or belongs to another user.
bool masterHeldBy(qint64 pid);

} // namespace PseudoTerminal
