#pragma once

// The settings application of the desktop.
namespace DesktopSettings {

// Starts the settings program of the running desktop (XDG_CURRENT_DESKTOP) when installed,
// else the first installed of the other desktops' (GNOME, KDE Plasma, Xfce, MATE, Cinnamon,
// LXQt). False when none is installed or it does not start.
bool open();

} // namespace DesktopSettings
