#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// Keeps one running Murvane per user. The first process listens on a private local socket
// in the user's runtime folder (see defaultSocketPath()); a later start forwards its arguments
// there and exits. Both ends check that the process at the other end runs as the same user before
// anything is sent or taken, so a socket that another user made under the name never counts.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& socketPath = defaultSocketPath(),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // "$XDG_RUNTIME_DIR/murvane-<uid>.socket"; without a runtime folder (or with one whose path
    // is too long for a socket address), "murvane.socket" in a 0700 folder of this user's own,
    // "murvane-<uid>" under the temporary folder. Always short enough for a socket address.
    // Empty when that folder is a link or another user's.
    static QString defaultSocketPath();

    // Hands the arguments to a running instance of this user. True when one took them.
    static bool forward(const QStringList& arguments, const QString& socketPath,
                        int timeoutMs = 2000);

    // Starts listening; false when another instance already does or the socket cannot be made.
    bool listen();

signals:
    // A second start passed a "mrv-desktop:" URL (its text as passed, the scheme exact).
    void urlReceived(const QString& link);
    // A second start passed no URL: the user opened the application again.
    void reopenRequested();

private:
    void readConnection(QLocalSocket* socket);

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
};
