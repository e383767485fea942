#include "platform/X11FrontWindow.h"

#include "platform/PseudoTerminal.h"
#include "platform/X11Session.h"

#include <QSysInfo>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <memory>

namespace {

constexpr unsigned long kLargestIconSide = 1024;

struct XFreeDeleter {
    void operator()(void* data) const {
        if (data)
            XFree(data);
    }
};

// A 32-bit property as Xlib hands it over: one C long per item.
struct LongProperty {
    std::unique_ptr<unsigned char, XFreeDeleter> data;
    unsigned long count = 0;

    const unsigned long* items() const {
        return reinterpret_cast<const unsigned long*>(data.get());
    }
};

LongProperty readLongProperty(Display* display, Window window, const char* name, Atom type,
                              long maxItems) {
    const Atom atom = XInternAtom(display, name, False);
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    LongProperty property;
    if (XGetWindowProperty(display, window, atom, 0, maxItems, False, type, &actualType, &format,
                           &count, &remaining, &data) != Success)
        return property;
    property.data.reset(data);
    if (actualType == type && format == 32)
        property.count = count;
    return property;
}

// Picks the image of _NET_WM_ICON (width, height, then width * height ARGB pixels, repeated)
// closest to 64 pixels wide, preferring larger ones.
QImage iconOf(const LongProperty& property) {
    const unsigned long* items = property.items();
    const unsigned long count = property.count;
    unsigned long best = count;
    unsigned long bestWidth = 0;
    unsigned long bestHeight = 0;
    for (unsigned long offset = 0; offset + 2 <= count;) {
        const unsigned long width = items[offset];
        const unsigned long height = items[offset + 1];
        if (width == 0 || height == 0 || width > kLargestIconSide || height > kLargestIconSide ||
            width * height > count - offset - 2)
            break;
        const bool better = best == count || (bestWidth < 64 && width > bestWidth) ||
                            (width >= 64 && width < bestWidth);
        if (better) {
            best = offset;
            bestWidth = width;
            bestHeight = height;
        }
        offset += 2 + width * height;
    }
    if (best == count)
        return {};
    QImage image(static_cast<int>(bestWidth), static_cast<int>(bestHeight), QImage::Format_ARGB32);
    const unsigned long* pixels = items + best + 2;
    for (unsigned long y = 0; y < bestHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        for (unsigned long x = 0; x < bestWidth; ++x)
            line[x] = static_cast<QRgb>(pixels[y * bestWidth + x] & 0xffffffffu);
    }
    return image;
}

qint64 windowPid(Display* display, Window window) {
    const LongProperty pid = readLongProperty(display, window, "_NET_WM_PID", XA_CARDINAL, 1);
    return pid.count == 1 ? static_cast<qint64>(pid.items()[0]) : 0;
}

// Whether the PRIMARY selection's owner is a window of the application of `window`: the same
// X client (the resource id's client bits, alike for every client of a server), or the same
// process by _NET_WM_PID where the owner names one.
bool primaryOwnedBy(Display* display, Window window, qint64 pid) {
    const Window owner = XGetSelectionOwner(display, XA_PRIMARY);
    if (owner == 0)
        return false;
    const XID clientBits = ~display->resource_mask;
    if ((owner & clientBits) == (window & clientBits))
        return true;
    return pid != 0 && windowPid(display, owner) == pid;
}

// Whether the window's WM_CLIENT_MACHINE names this host: its _NET_WM_PID is a process here.
bool runsOnThisHost(Display* display, Window window) {
    XTextProperty machine{nullptr, 0, 0, 0};
    if (!XGetWMClientMachine(display, window, &machine) || !machine.value)
        return false;
    const QByteArray name(reinterpret_cast<const char*>(machine.value),
                          static_cast<qsizetype>(machine.nitems));
    XFree(machine.value);
    return !name.isEmpty() && name == QSysInfo::machineHostName().toLocal8Bit();
}

} // namespace

std::optional<FrontWindowInfo> X11FrontWindow::active() {
    Display* display = X11Session::display();
    if (!display)
        return std::nullopt;
    X11ErrorTrap trap(display); // the window may close while it is read
    const LongProperty active =
        readLongProperty(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW, 1);
    if (active.count < 1 || active.items()[0] == 0)
        return std::nullopt;
    const Window window = active.items()[0];

    FrontWindowInfo info;
    info.window = window;
    info.pid = windowPid(display, window);
    XClassHint hint{nullptr, nullptr};
    if (XGetClassHint(display, window, &hint)) {
        info.wmInstance = QString::fromLocal8Bit(hint.res_name);
        info.wmClass = QString::fromLocal8Bit(hint.res_class);
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    info.ownsPrimarySelection = primaryOwnedBy(display, window, info.pid);
    info.holdsPseudoTerminal =
        info.pid != 0 && runsOnThisHost(display, window) && PseudoTerminal::masterHeldBy(info.pid);
    if (trap.sync() != 0 && info.wmClass.isEmpty() && info.pid == 0)
        return std::nullopt;
    return info;
}

QImage X11FrontWindow::icon(const FrontWindowInfo& window) {
    Display* display = X11Session::display();
    if (!display || window.window == 0)
        return {};
    X11ErrorTrap trap(display); // the window may have closed since
    const long maxIconItems = 2 * 1024 * 1024;
    return iconOf(readLongProperty(display, static_cast<Window>(window.window), "_NET_WM_ICON",
                                   XA_CARDINAL, maxIconItems));
}
