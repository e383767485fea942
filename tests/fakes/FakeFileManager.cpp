#include "fakes/FakeFileManager.h"

namespace {

const QString connectionName = QStringLiteral("murvane-fake-file-manager");
const QString serviceName = QStringLiteral("org.freedesktop.FileManager1");
const QString objectPath = QStringLiteral("/org/freedesktop/FileManager1");

} // namespace

FakeFileManager::FakeFileManager(QObject* parent)
    : QObject(parent)
    , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)) {}

FakeFileManager::~FakeFileManager() {
    m_bus.unregisterObject(objectPath);
    m_bus.unregisterService(serviceName);
    QDBusConnection::disconnectFromBus(connectionName);
}

bool FakeFileManager::start() {
    return m_bus.isConnected() &&
           m_bus.registerObject(objectPath, this, QDBusConnection::ExportAllSlots) &&
           m_bus.registerService(serviceName);
}

void FakeFileManager::ShowItems(const QStringList& uris, const QString&) {
    m_shownItems.append(uris);
}

void FakeFileManager::ShowFolders(const QStringList&, const QString&) {}
