#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// A notification server (org.freedesktop.Notifications) on the test's session bus, on a bus
// connection of its own, that records what the test's process sends it. The session bus is
// shared by the tests that run side by side, so calls from other processes are answered but not
// recorded.
class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notification {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
        uint id = 0;
    };

    explicit FakeNotificationServer(QObject* parent = nullptr);
    ~FakeNotificationServer() override;

    // Claims the service name; false when the bus refuses it.
    bool start();

    const QList<Notification>& notifications() const { return m_notifications; }
    // What GetCapabilities answers; "body" and "sound" unless set.
    void setCapabilities(QStringList capabilities) { m_capabilities = std::move(capabilities); }
    int serverInformationRequests() const { return m_serverInformationRequests; }

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout);
    QStringList GetCapabilities();
    QString GetServerInformation(QString& vendor, QString& version, QString& protocolVersion);
    void CloseNotification(uint id);

signals:
    void notified();
    void serverInformationRequested();

private:
    // Whether the call being answered comes from this process's session-bus connection.
    bool fromThisProcess() const;

    QDBusConnection m_bus;
    QList<Notification> m_notifications;
    QStringList m_capabilities{QStringLiteral("body"), QStringLiteral("sound")};
    int m_serverInformationRequests = 0;
    uint m_nextId = 1;
};
