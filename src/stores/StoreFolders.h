#pragma once

#include <QString>

#include <optional>

// Folders shared by the per-user stores under the data folder.
namespace StoreFolders {

// A user identifier names a folder only when it is one plain name; anything else (absent,
// empty, ".", "..", a "/" or "\" in it) counts as no user.
bool isUsableUserID(const std::optional<QString>& id);

// "<dataRoot>/users/<id>", created private to the user when missing (a failure shows later,
// when the store writes there).
QString userFolder(const QString& dataRoot, const QString& id);

} // namespace StoreFolders
