/*
 * Turns the window in front into a delivery destination and passes its icon to the cache. The
 * overload without arguments supplies the system objects; the other does the work, filling gaps
 * step by step from desktop entry to window class to process id.
 */
#include "delivery/DeliveryCapture.h"

#include "delivery/AppIconCache.h"
#include "platform/DesktopEntries.h"
#include "platform/FrontWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace DeliveryCapture {

std::optional<DeliveryDestination> snapshotFrontmost() {
    return snapshotFrontmost(FrontWindow::system(), DesktopEntries::system(),
                             AppIconCache::shared());
}

std::optional<DeliveryDestination> snapshotFrontmost(FrontWindow& window, DesktopEntries& entries,
                                                     AppIconCache& icons) {
    const auto front = window.active();
    if (!front)
        return std::nullopt;
    // Returning here leaves the icon cache untouched for the application's own windows.
    if (front->pid != 0 && front->pid == QCoreApplication::applicationPid())
        return DeliveryDestination{QString::fromUtf16(kOwnBundleID),
                                   QGuiApplication::applicationDisplayName()};

    DeliveryDestination destination;
    QImage icon;
    if (const auto entry = entries.findForWindowClass(front->wmInstance, front->wmClass)) {
        destination.bundleID = entry->id;
        destination.appName = entry->name;
        icon = DesktopEntries::loadIcon(entry->icon, 64);
    } else {
        destination.bundleID = front->wmClass;
        destination.appName = front->wmClass;
    }
    if (destination.bundleID.isEmpty())
        destination.bundleID = QStringLiteral("unknown.%1").arg(front->pid);
    if (destination.appName.isEmpty())
        destination.appName = QStringLiteral("Unknown");
    // The icon is null both when no entry matched and when the entry's icon could not be loaded.
    if (icon.isNull())
        icon = window.icon(*front);
    // Comes after the fallbacks above, because the final identifier is the cache key and names the
    // file.
    icons.storeSoon(icon, destination.bundleID);
    return destination;
}

} // namespace DeliveryCapture
