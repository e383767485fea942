/*
 * Takes the desktop notification service's name on the session bus and answers its calls.
 * Notifications and server information requests are recorded and signalled only if they come from
 * this process; other callers still get a valid answer but leave no trace. It uses a named
 * connection of its own, apart from the shared session bus connection that identifies the
 * process's calls.
 */
#include "fakes/FakeNotificationServer.h"

#include <QDBusMessage>

namespace {

const QString connectionName = QStringLiteral("murvane-fake-notification-server");
const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

FakeNotificationServer::FakeNotificationServer(QObject* parent)
    : QObject(parent)
    , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)) {}

FakeNotificationServer::~FakeNotificationServer() {
    m_bus.unregisterObject(objectPath);
    m_bus.unregisterService(serviceName);
    QDBusConnection::disconnectFromBus(connectionName);
}

bool FakeNotificationServer::start() {
    // The object is registered before the name, so whoever sees the name appear can already call
    // it. A failed step skips the rest.
    return m_bus.isConnected() &&
           m_bus.registerObject(objectPath, this, QDBusConnection::ExportAllSlots) &&
           m_bus.registerService(serviceName);
}

uint FakeNotificationServer::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                    const QString& summary, const QString& body,
                                    const QStringList& actions, const QVariantMap& hints,
                                    int expireTimeout) {
    // A replacement keeps its id, as the caller expects; calls from other processes use up new ids
    // too.
    const uint id = replacesId != 0 ? replacesId : m_nextId++;
    if (!fromThisProcess())
        return id;
    m_notifications.append(
        {appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout, id});
    emit notified();
    return id;
}

QStringList FakeNotificationServer::GetCapabilities() {
    return m_capabilities;
}

QString FakeNotificationServer::GetServerInformation(QString& vendor, QString& version,
                                                     QString& protocolVersion) {
    if (fromThisProcess()) {
        ++m_serverInformationRequests;
        emit serverInformationRequested();
    }
    vendor = QStringLiteral("Murvane tests");
    version = QStringLiteral("1.0");
    protocolVersion = QStringLiteral("1.2");
    return QStringLiteral("fake-notification-server");
}

void FakeNotificationServer::CloseNotification(uint) {}

bool FakeNotificationServer::fromThisProcess() const {
    // message() is the call being handled, so this works only inside a slot invoked over D-Bus.
    return message().service() == QDBusConnection::sessionBus().baseService();
}
