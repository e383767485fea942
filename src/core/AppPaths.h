#pragma once

#include <QString>

#include <optional>

// The application's own folders. The data root is "MRV Mac App" under the user's data folder
// (~/.local/share), created private to the user (mode 0700).
namespace AppPaths {

// The data root, created when missing; nothing when it cannot be created.
std::optional<QString> dataRoot();

// A folder below the data root (plain relative path), created private to the user.
std::optional<QString> dataFolder(const QString& relativePath);

// Whether a folder that is a symbolic link counts: the data folder may be moved elsewhere by a
// link of the user's; a folder in a place others can write to may not.
enum class Links { followed, refused };

// Creates a folder (and its parents) and restricts it to the user (mode 0700). False when it
// cannot be made, or when what is there is not a folder of this user's own (or is a link, when
// links are refused).
bool ensurePrivateFolder(const QString& path, Links links = Links::followed);

} // namespace AppPaths
