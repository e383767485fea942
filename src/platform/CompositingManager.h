#pragma once

// Whether the desktop composites windows, so that a translucent window shows what lies behind
// it. Without a compositor an X11 window's transparent pixels come out black.
class CompositingManager {
public:
    // X11: a compositing manager owns the screen's _NET_WM_CM_S<n> selection. Wayland always
    // composites; other platforms (offscreen) draw translucency themselves.
    static bool isRunning();
};
