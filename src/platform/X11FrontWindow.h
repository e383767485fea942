#pragma once

#include "platform/FrontWindow.h"

// The window named by the window manager's _NET_ACTIVE_WINDOW on the root window, with its
// _NET_WM_PID and WM_CLASS, and its _NET_WM_ICON when asked. The owner of the PRIMARY selection
// belongs to it when both windows come from one X client, or both name the same process. Its
// process is looked into only when WM_CLIENT_MACHINE names this host.
class X11FrontWindow : public FrontWindow {
public:
    std::optional<FrontWindowInfo> active() override;
    QImage icon(const FrontWindowInfo& window) override;
};
