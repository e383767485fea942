#pragma once

#include "core/DeliveryDestination.h"

#include <optional>

class AppIconCache;
class DesktopEntries;
class FrontWindow;

// Takes the application in front as the destination of a text.
namespace DeliveryCapture {

// Murvane's own identifier: a destination with it is Murvane itself.
inline constexpr char16_t kOwnBundleID[] = u"com.murvane.mac";

// The front window's application: its desktop entry id and name when one matches its
// WM_CLASS, else WM_CLASS for both, else "unknown.<pid>" and "Unknown". Murvane's own windows
// give kOwnBundleID. Its icon (the entry's, else the window's own) goes to the icon cache, whose
// file is written on the file-write thread (AppIconCache::storeSoon): the text is delivered first.
// Nothing when no window is in front.
std::optional<DeliveryDestination> snapshotFrontmost();

std::optional<DeliveryDestination> snapshotFrontmost(FrontWindow& window, DesktopEntries& entries,
                                                     AppIconCache& icons);

} // namespace DeliveryCapture
