/*
 * Answers file manager calls on the session bus through a separately named connection, which the
 * destructor closes after giving up the object and the service name.
 */
#include "fakes/FakeFileManager.h"

namespace {

const QString fileManagerConnection = QStringLiteral("murvane-fake-file-manager");
const QString fileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

} // namespace

FakeFileManager::FakeFileManager(QObject* parent)
    : QObject(parent)
    , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, fileManagerConnection)) {}

FakeFileManager::~FakeFileManager() {
    m_bus.unregisterObject(fileManagerPath);
    m_bus.unregisterService(fileManagerService);
    QDBusConnection::disconnectFromBus(fileManagerConnection);
}

bool FakeFileManager::start() {
    // The object is registered before the name, so a caller that sees the service finds its slots
    // ready.
    return m_bus.isConnected() &&
           m_bus.registerObject(fileManagerPath, this, QDBusConnection::ExportAllSlots) &&
           m_bus.registerService(fileManagerService);
}

void FakeFileManager::ShowItems(const QStringList& uris, const QString&) {
    // Appending flattens the lists: calls with one and two URIs leave three entries.
    m_shownItems.append(uris);
}

void FakeFileManager::ShowFolders(const QStringList&, const QString&) {}
