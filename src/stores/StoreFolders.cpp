/*
 * Decides which user identifiers may name a folder, and makes a user's folder path.
 */
#include "stores/StoreFolders.h"

#include "core/AppPaths.h"
#include "core/SafePath.h"

namespace StoreFolders {

bool isUsableUserID(const std::optional<QString>& id) {
    return id && SafePath::isPlainSegment(*id);
}

// Joins `id` as it stands, so check it with isUsableUserID() first.
QString userFolder(const QString& dataRoot, const QString& id) {
    const QString folder = dataRoot + QStringLiteral("/users/") + id;
    AppPaths::ensurePrivateFolder(folder);
    return folder;
}

} // namespace StoreFolders
