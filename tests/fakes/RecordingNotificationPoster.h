/*
 * Installs itself on construction and appends each posted notification to a public list, in order,
 * for the test to inspect.
 */
#pragma once

#include "platform/NotificationPoster.h"
#include "platform/ToastPresenter.h"

#include <QList>

// Keeps the notifications posted while it is installed as ToastPresenter's poster.
class RecordingNotificationPoster : public NotificationPoster {
public:
    RecordingNotificationPoster() { ToastPresenter::setPoster(this); }
    // Resets to null, not to an earlier poster, so two of these must not overlap in lifetime.
    ~RecordingNotificationPoster() override { ToastPresenter::setPoster(nullptr); }
    RecordingNotificationPoster(const RecordingNotificationPoster&) = delete;
    RecordingNotificationPoster& operator=(const RecordingNotificationPoster&) = delete;

    void post(const LocalNotification& notification) override { posted.append(notification); }
    void requestAuthorizationIfNeeded() override {}

    QList<LocalNotification> posted;
};
