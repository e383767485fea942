#include "core/AppPaths.h"

#include "core/SafePath.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace AppPaths {

bool ensurePrivateFolder(const QString& path) {
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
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
