/*
 * Supplies the process's one X11 grabber and a wait built on its key-state query and release
 * signal.
 */
#include "platform/HotkeyGrabber.h"

#include "core/SignalWait.h"
#include "platform/X11HotkeyGrabber.h"

#include <QDeadlineTimer>
#include <QPointer>

HotkeyGrabber& HotkeyGrabber::system() {
    static X11HotkeyGrabber grabber;
    return grabber;
}

QCoro::Task<bool> HotkeyGrabber::untilShortcutKeysUp(std::chrono::milliseconds bound) {
    const QPointer<HotkeyGrabber> self(this);
    const QDeadlineTimer deadline(bound);
    // The grabber may be destroyed during a wait, so the pointer is tested before the call; a
    // vanished grabber counts as keys up.
    while (self && isShortcutKeyDown()) {
        // Every round shares one bound: with 500 ms, a release after 200 leaves at most 300 for
        // the next key.
        const auto left = std::chrono::milliseconds(deadline.remainingTime());
        if (left.count() <= 0)
            co_return false;
        SignalWait released(this, &HotkeyGrabber::shortcutKeyReleased, left);
        co_await released;
    }
    co_return true;
}
