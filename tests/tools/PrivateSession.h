#pragma once

#include <optional>

// Screenshot tools that show the account need the Secret Service. When this process does not
// yet run in a session of its own, runs the program again with the same arguments inside a
// private D-Bus session with an unlocked gnome-keyring, both in a throw-away home folder, and
// returns the exit code of that run; returns nothing in the run inside. Call it first thing in
// main(), before anything reads the environment.
std::optional<int> rerunInPrivateSession(int argc, char** argv);
