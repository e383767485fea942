#pragma once

#include <QString>

// A local notification as the application posts it.
struct LocalNotification {
    QString title;
    QString body;
    // Errors play the desktop's notification sound; information stays silent.
    bool withSound = false;
};

// The desktop's notification service: posts at once and never reports failure to its caller.
class NotificationPoster {
public:
    virtual ~NotificationPoster() = default;

    virtual void post(const LocalNotification& notification) = 0;
    // Asks for permission to show notifications where the desktop has such a thing.
    virtual void requestAuthorizationIfNeeded() = 0;
};
