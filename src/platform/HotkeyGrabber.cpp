#include "platform/HotkeyGrabber.h"

#include "platform/X11HotkeyGrabber.h"

#include <QCoro/QCoroSignal>
#include <QDeadlineTimer>
#include <QPointer>

HotkeyGrabber& HotkeyGrabber::system() {
    static X11HotkeyGrabber grabber;
    return grabber;
}

QCoro::Task<bool> HotkeyGrabber::untilShortcutKeysUp(std::chrono::milliseconds bound) {
    const QPointer<HotkeyGrabber> self(this);
    const QDeadlineTimer deadline(bound);
    while (self && isShortcutKeyDown()) {
        const auto left = std::chrono::milliseconds(deadline.remainingTime());
        if (left.count() <= 0)
            co_return false;
        auto released = qCoro(this, &HotkeyGrabber::shortcutKeyReleased, left);
        co_await released;
    }
    co_return true;
}
