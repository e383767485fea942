#pragma once

#include <QImage>
#include <QString>

#include <optional>

// What the desktop tells about the window that has the focus.
struct FrontWindowInfo {
    quint64 window = 0; // the window's id in the session
    qint64 pid = 0;     // 0 when the window does not say
    QString wmInstance; // WM_CLASS instance name
    QString wmClass;    // WM_CLASS class name
    // A window of the same application owns the PRIMARY selection.
    bool ownsPrimarySelection = false;
    // The window's process runs on this host and holds a pseudo-terminal master: it is a
    // terminal emulator.
    bool holdsPseudoTerminal = false;
};

// The application in front, read from the desktop session.
class FrontWindow {
public:
    virtual ~FrontWindow() = default;

    static FrontWindow& system();

    // The focused window, or nothing when there is none or the session cannot tell. Quick
    // enough for every keystroke sent: it reads no icon.
    virtual std::optional<FrontWindowInfo> active() = 0;

    // The window's own icon, the image closest to 64 pixels wide; null when it has none or is
    // gone. Icons run to megabytes: read only where one is shown.
    virtual QImage icon(const FrontWindowInfo& window) = 0;
};
