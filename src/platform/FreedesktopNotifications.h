#pragma once

#include "platform/NotificationPoster.h"

#include <QDBusConnection>

// Notifications through org.freedesktop.Notifications on the session bus. Every post is a new
// notification (none replaces another), its body escaped for a server that reads markup;
// calls are asynchronous and their outcome is only logged. The desktop has no permission to ask
// for: the request only checks, once, that a notification server answers.
class FreedesktopNotifications : public NotificationPoster {
public:
    explicit FreedesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus());

    void post(const LocalNotification& notification) override;
    void requestAuthorizationIfNeeded() override;

    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* path = "/org/freedesktop/Notifications";

private:
    static void notify(QDBusConnection bus, const LocalNotification& notification,
                       const QString& body);

    QDBusConnection m_bus;
};
