#pragma once

#include <QString>

#include <optional>

// Names that come from data (index files, manifests, archives, window classes, user ids) are
// only ever used as plain relative paths below a root we chose.
namespace SafePath {

// True for one plain file or folder name: not empty, not "." or "..", no "/", "\" or NUL.
bool isPlainSegment(const QString& name);

// True for a relative path made only of plain segments separated by "/".
bool isPlainRelativePath(const QString& path);

// Joins a plain relative path to root and returns the absolute result, or nothing when the
// path is not plain or the result would leave root.
std::optional<QString> resolveUnder(const QString& root, const QString& relativePath);

} // namespace SafePath
