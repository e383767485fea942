#pragma once

#include <QImage>
#include <QString>

#include <optional>

// What the desktop tells about the window that has the focus.
struct FrontWindowInfo {
    qint64 pid = 0;     // 0 when the window does not say
    QString wmInstance; // WM_CLASS instance name
    QString wmClass;    // WM_CLASS class name
    QImage icon;        // the window's own icon; null when it has none
    // A window of the same application owns the PRIMARY selection: what the user selected
    // there can be read without a copy keystroke.
    bool ownsPrimarySelection = false;
};

// The application in front, read from the desktop session.
class FrontWindow {
public:
    virtual ~FrontWindow() = default;

    static FrontWindow& system();

    // The focused window, or nothing when there is none or the session cannot tell.
    virtual std::optional<FrontWindowInfo> active() = 0;
};
