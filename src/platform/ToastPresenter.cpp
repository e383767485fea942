#include "platform/ToastPresenter.h"

#include "platform/FreedesktopNotifications.h"

namespace {

NotificationPoster*& currentPoster() {
    static NotificationPoster* poster = nullptr;
    return poster;
}

} // namespace

NotificationPoster& ToastPresenter::poster() {
    if (NotificationPoster* poster = currentPoster())
        return *poster;
    static FreedesktopNotifications desktop;
    return desktop;
}

void ToastPresenter::setPoster(NotificationPoster* poster) {
    currentPoster() = poster;
}

void ToastPresenter::error(const QString& message, const QString& title) {
    poster().post({.title = title, .body = message, .withSound = true});
}

void ToastPresenter::info(const QString& message, const QString& title) {
    poster().post({.title = title, .body = message, .withSound = false});
}

void ToastPresenter::requestAuthorizationIfNeeded() {
    poster().requestAuthorizationIfNeeded();
}
