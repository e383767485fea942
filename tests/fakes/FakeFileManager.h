#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

// A file manager (org.freedesktop.FileManager1) on the test's session bus, on a bus connection
// of its own, that records the items it is asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    explicit FakeFileManager(QObject* parent = nullptr);
    ~FakeFileManager() override;

    // Claims the service name; false when the bus refuses it.
    bool start();

    // The URIs of every ShowItems call, in order.
    const QStringList& shownItems() const { return m_shownItems; }

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId);
    void ShowFolders(const QStringList& uris, const QString& startupId);

private:
    QDBusConnection m_bus;
    QStringList m_shownItems;
};
