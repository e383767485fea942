/*
 * Asks the file manager over D-Bus to show an item, with opening its folder as the fallback.
 * showItem() sends the call without waiting, and the reply handler calls openFolderOf() on an
 * error; without a session bus the fallback runs directly.
 */
#include "platform/FileRevealer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(lcFileRevealer, "com.murvane.mac.FileRevealer")

namespace FileRevealer {

namespace {

void openFolderOf(const QString& path) {
    const QFileInfo info(path);
    // "/a/b.txt" opens "/a". A path that does not exist is no directory either, so its parent is
    // opened.
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        qCWarning(lcFileRevealer) << "could not open folder" << folder;
}

} // namespace

void showItem(const QString& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolderOf(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes URIs, not plain paths, and a startup ID as its second argument.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The path is captured by value because showItem() has returned by the time the answer comes.
    // The watcher has no parent and so must delete itself.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [path](QDBusPendingCallWatcher* finished) {
                         const QDBusPendingReply<> reply = *finished;
                         // A missing service, a refused call and a timeout all arrive here as
                         // errors.
                         if (reply.isError()) {
                             qCInfo(lcFileRevealer)
                                 << "no file manager answered:" << reply.error().name();
                             openFolderOf(path);
                         }
                         finished->deleteLater();
                     });
}

} // namespace FileRevealer
