/*
 * Checks a relative path segment by segment, then joins it to a root and confirms that the result
 * is still below it. All of this works on the text of the paths; symbolic links are not resolved.
 */
#include "core/SafePath.h"

#include <QDir>
#include <QStringList>

namespace SafePath {

bool isPlainSegment(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(u'\0'));
}

bool isPlainRelativePath(const QString& path) {
    if (path.isEmpty())
        return false;
    // split() keeps empty parts, so "/a", "a/" and "a//b" each yield an empty segment and are
    // refused.
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        if (!isPlainSegment(segment))
            return false;
    }
    return true;
}

std::optional<QString> resolveUnder(const QString& root, const QString& relativePath) {
    if (!isPlainRelativePath(relativePath))
        return std::nullopt;
    const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath());
    const QString joined = QDir::cleanPath(cleanRoot + QLatin1Char('/') + relativePath);
    // The slash after the root matters: without it "/data/app2" would count as below "/data/app".
    if (!joined.startsWith(cleanRoot + QLatin1Char('/')))
        return std::nullopt;
    return joined;
}

} // namespace SafePath
