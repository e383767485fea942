#include "platform/SingleInstance.h"

#include "core/AppPaths.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QUrl>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSingleInstance, "com.murvane.mac.SingleInstance")

namespace {
constexpr qint64 maxMessageBytes = 64 * 1024;
const QString urlScheme = QStringLiteral("mrv-desktop");

// Whether the process at the other end of the connected socket runs as this user.
bool peerIsThisUser(const QLocalSocket& socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    const auto descriptor = static_cast<int>(socket.socketDescriptor());
    return descriptor >= 0 && getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           size == sizeof peer && peer.uid == getuid();
}

// Whether a socket can be made at the path: an address holds at most 107 bytes of it.
bool socketPathFits(const QString& path) {
    return QFile::encodeName(path).size() < qsizetype(sizeof(sockaddr_un::sun_path));
}

// "murvane-<uid>" under the temporary folder (under /tmp when the temporary folder's own path
// is too long for a socket), a folder of this user's alone: made 0700, and refused when what is
// there is a link or belongs to another user. Empty when refused.
QString privateTemporaryFolder() {
    const QString name = QStringLiteral("/murvane-%1").arg(getuid());
    QString folder = QDir::tempPath() + name;
    if (!socketPathFits(folder + QStringLiteral("/murvane.socket")))
        folder = QStringLiteral("/tmp") + name;
    if (!AppPaths::ensurePrivateFolder(folder, AppPaths::Links::refused)) {
        qCWarning(lcSingleInstance)
            << "the socket folder" << folder << "is not a folder of this user's own";
        return {};
    }
    return folder;
}

} // namespace

SingleInstance::SingleInstance(const QString& socketPath, QObject* parent)
    : QObject(parent)
    , m_socketPath(socketPath) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString inRuntime = runtime + QStringLiteral("/murvane-%1.socket").arg(getuid());
    if (!runtime.isEmpty() && QDir(runtime).exists() && socketPathFits(inRuntime))
        return inRuntime;
    const QString folder = privateTemporaryFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/murvane.socket");
}

bool SingleInstance::forward(const QStringList& arguments, const QString& socketPath,
                             int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (!peerIsThisUser(socket)) {
        socket.abort();
        return false;
    }
    QByteArray message;
    QDataStream stream(&message, QIODevice::WriteOnly);
    stream << arguments;
    if (socket.write(message) != message.size())
        return false;
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(timeoutMs))
            return false;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::listen() {
    if (m_server)
        return true;
    {
        // A live instance of this user answers; a socket file that nobody answers was left by
        // a crash, and one that another user answers is not ours to hand over to. (With
        // private access the server renames its socket into place, so listening would succeed
        // over a live one: ask first.)
        QLocalSocket probe;
        probe.connectToServer(m_socketPath);
        if (probe.waitForConnected(500)) {
            const bool running = peerIsThisUser(probe);
            probe.abort();
            if (running)
                return false;
        }
    }
    QLocalServer::removeServer(m_socketPath);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_socketPath)) {
        qCWarning(lcSingleInstance) << "cannot listen on" << m_socketPath << server->errorString();
        delete server;
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            if (!peerIsThisUser(*socket)) {
                qCWarning(lcSingleInstance) << "refused a connection from another user";
                socket->abort();
                socket->deleteLater();
                continue;
            }
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                if (socket->bytesAvailable() > maxMessageBytes)
                    socket->abort();
            });
            connect(socket, &QLocalSocket::readChannelFinished, this,
                    [this, socket] { readConnection(socket); });
        }
    });
    return true;
}

void SingleInstance::readConnection(QLocalSocket* socket) {
    if (socket->bytesAvailable() == 0)
        return; // a probe from a starting instance
    QDataStream stream(socket);
    QStringList arguments;
    stream >> arguments;
    if (stream.status() != QDataStream::Ok)
        return;
    bool sawUrl = false;
    for (const QString& argument : std::as_const(arguments)) {
        // The scheme is checked on the text: QUrl lower-cases it.
        if (argument.startsWith(urlScheme + QLatin1Char(':')) &&
            QUrl(argument, QUrl::StrictMode).isValid()) {
            sawUrl = true;
            emit urlReceived(argument);
        }
    }
    if (!sawUrl)
        emit reopenRequested();
}
