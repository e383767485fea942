#pragma once

#include <QString>

class NotificationPoster;

// The application's local notifications: errors with the notification sound, information
// silently. Each call posts a new notification at once and returns; nothing is reported back.
// GUI thread only.
class ToastPresenter {
public:
    static inline const QString defaultTitle = QStringLiteral("Murvane");

    static void error(const QString& message, const QString& title = defaultTitle);
    static void info(const QString& message, const QString& title = defaultTitle);
    static void requestAuthorizationIfNeeded();

    // The notification service in use: the desktop's (org.freedesktop.Notifications) unless
    // another was set. Setting none goes back to the desktop's.
    static NotificationPoster& poster();
    static void setPoster(NotificationPoster* poster);
};
