/*
 * Makes the application's folders from the top down and hands out a path only after
 * ensurePrivateFolder() has accepted it. dataFolder() first obtains the root, then resolves the
 * relative path below it, so a failure at either level comes back as an empty optional.
 */
#include "core/AppPaths.h"

#include "core/SafePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace AppPaths {

bool ensurePrivateFolder(const QString& path, Links links) {
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    const QByteArray native = QFile::encodeName(path);
    // Made private from the start, so no other user ever sees inside it.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    // One that was already there must be a folder of this user's own.
    struct stat info {};
    // lstat() describes a link itself, which is not a directory, so the test below turns it down;
    // stat() describes the link's target.
    const int found = links == Links::refused ? ::lstat(native.constData(), &info)
                                              : ::stat(native.constData(), &info);
    if (found != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    // The mask takes in the set-id and sticky bits too, so 02700 is reset to 0700 just as 0755 is.
    return (info.st_mode & 07777) == 0700 || ::chmod(native.constData(), 0700) == 0;
}

std::optional<QString> dataRoot() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return std::nullopt;
    const QString root = base + QStringLiteral("/MRV Mac App");
    if (!ensurePrivateFolder(root))
        return std::nullopt;
    return root;
}

std::optional<QString> dataFolder(const QString& relativePath) {
    const auto root = dataRoot();
    if (!root)
        return std::nullopt;
    const auto folder = SafePath::resolveUnder(*root, relativePath);
    if (!folder || !ensurePrivateFolder(*folder))
        return std::nullopt;
    return folder;
}

} // namespace AppPaths
