#include "platform/SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QUrl>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcSingleInstance, "com.murvane.mac.SingleInstance")

namespace {
constexpr qint64 maxMessageBytes = 64 * 1024;
const QString urlScheme = QStringLiteral("mrv-desktop");
} // namespace

SingleInstance::SingleInstance(const QString& socketPath, QObject* parent)
    : QObject(parent)
    , m_socketPath(socketPath) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath() {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/murvane-%1.socket").arg(getuid());
}

bool SingleInstance::forward(const QStringList& arguments, const QString& socketPath,
                             int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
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
        // A live instance answers; a socket file that nobody answers was left by a crash.
        // (With private access the server renames its socket into place, so listening
        // would succeed over a live one: ask first.)
        QLocalSocket probe;
        probe.connectToServer(m_socketPath);
        if (probe.waitForConnected(500)) {
            probe.abort();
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
