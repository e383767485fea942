/*
 * Sends notifications to the desktop's notification server over D-Bus without blocking. post()
 * first asks for the server's capabilities, and the reply handler passes the suitably escaped body
 * to notify(), which makes the actual call. requestAuthorizationIfNeeded() stands apart and just
 * logs whether a server answers. Each call has its own watcher that deletes itself when finished,
 * so the bus connection is all that calls have in common.
 */
#include "platform/FreedesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcToast, "com.murvane.mac.Toast")

namespace {

// The application name and desktop entry the notification server shows the notification under.
constexpr auto applicationName = "Murvane";
constexpr auto desktopEntry = "murvane";
// The freedesktop sound theme's name for a notification that wants attention.
constexpr auto errorSound = "message-new-instant";
// Let the server decide how long a notification stays.
constexpr int serverDefaultTimeout = -1;

// The service name is passed twice because the interface is called the same as the service.
QDBusMessage notificationCall(const char* method) {
    return QDBusMessage::createMethodCall(QString::fromLatin1(FreedesktopNotifications::service),
                                          QString::fromLatin1(FreedesktopNotifications::path),
                                          QString::fromLatin1(FreedesktopNotifications::service),
                                          QString::fromLatin1(method));
}

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus)
    : m_bus(std::move(bus)) {}

// Returns before anything is shown. The capabilities are asked for on each post, so a notification
// server that was replaced in the meantime is judged by its own answer.
void FreedesktopNotifications::post(const LocalNotification& notification) {
    // A server that announces "body-markup" reads the body as markup: its text is escaped
    // there so that "&" and "<" show as written.
    QDBusConnection bus = m_bus;
    auto* watcher =
        new QDBusPendingCallWatcher(m_bus.asyncCall(notificationCall("GetCapabilities")));
    // The handler holds copies of the connection and the notification, not this object, so it
    // still works if the object is gone when the reply comes. notify() has to stay callable
    // without an instance for that.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [bus, notification](QDBusPendingCallWatcher* finished) {
                         const QDBusPendingReply<QStringList> reply = *finished;
                         // A failed query counts as no markup, and the notification is still sent,
                         // with its body unescaped.
                         const bool markup = !reply.isError() &&
                                             reply.value().contains(QStringLiteral("body-markup"));
                         // With markup, "a < b" goes out as "a &lt; b". The title is passed as it
                         // is, since body-markup concerns the body alone.
                         notify(bus, notification,
                                markup ? notification.body.toHtmlEscaped() : notification.body);
                         finished->deleteLater();
                     });
}

void FreedesktopNotifications::notify(QDBusConnection bus, const LocalNotification& notification,
                                      const QString& body) {
    QVariantMap hints{{QStringLiteral("desktop-entry"), QString::fromLatin1(desktopEntry)}};
    // Leaving the sound name out would not be enough for silence, because a server may play a
    // sound of its own; suppress-sound asks it not to.
    if (notification.withSound)
        hints.insert(QStringLiteral("sound-name"), QString::fromLatin1(errorSound));
    else
        hints.insert(QStringLiteral("suppress-sound"), true);

    QDBusMessage call = notificationCall("Notify");
    // The order and types must match the Notify signature: 0u is the unsigned ID of a notification
    // to replace, where a plain 0 would be sent as a signed integer. Zero means a new
    // notification.
    call << QString::fromLatin1(applicationName) << 0u << QString() << notification.title << body
         << QStringList() << hints << serverDefaultTimeout;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [](QDBusPendingCallWatcher* finished) {
                         // The reply holds the new notification's ID, which is not kept, so
                         // nothing here can replace or close it later. An answer of another type
                         // also counts as an error.
                         const QDBusPendingReply<uint> reply = *finished;
                         if (reply.isError())
                             qCWarning(lcToast, "notification not shown: %s",
                                       qUtf8Printable(reply.error().message()));
                         finished->deleteLater();
                     });
}

// No permission is asked for and no result is returned: the outcome is a log line, and post() does
// not depend on it.
void FreedesktopNotifications::requestAuthorizationIfNeeded() {
    auto* watcher =
        new QDBusPendingCallWatcher(m_bus.asyncCall(notificationCall("GetServerInformation")));
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher,
        [](QDBusPendingCallWatcher* finished) {
            // The server answers with its name, vendor, version and specification version; the log
            // uses the first and third.
            const QDBusPendingReply<QString, QString, QString, QString> reply = *finished;
            if (reply.isError())
                qCWarning(lcToast, "no notification server answers: %s",
                          qUtf8Printable(reply.error().message()));
            else
                qCInfo(lcToast, "notifications go to %s %s", qUtf8Printable(reply.argumentAt<0>()),
                       qUtf8Printable(reply.argumentAt<2>()));
            finished->deleteLater();
        });
}
