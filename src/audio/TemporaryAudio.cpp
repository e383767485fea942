/*
 * Names new audio files in the application's private "tmp" folder and sorts out what is still
 * there at start. Every path begins with folder(), which has the folder made or checked again on
 * each call, so nothing is cached here. sweepLeftovers() deletes whatever it does not recognise as
 * a finished dictation, so files that newPath() named for the current run must not exist yet when
 * it is called.
 */
#include "audio/TemporaryAudio.h"

#include "audio/AudioFileInfo.h"
#include "core/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QUuid>

Q_LOGGING_CATEGORY(lcTemporaryAudio, "com.murvane.mac.TemporaryAudio")

namespace TemporaryAudio {

namespace {

const QString kFolderName = QStringLiteral("tmp");

// Only upper-case hexadecimal digits match, as newPath() writes them. A name such as
// "mrv-chunk-<UUID>.m4a" fails because "chunk" is not a group of eight such digits.
bool isDictation(const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral("^mrv-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.m4a$"));
    return pattern.match(name).hasMatch();
}

} // namespace

std::optional<QString> folder() {
    return AppPaths::dataFolder(kFolderName);
}

QString newPath(const QString& prefix, const QString& extension) {
    const QString name = prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                         QLatin1Char('.') + extension;
    if (const auto own = folder())
        return *own + QLatin1Char('/') + name;
    const auto root = AppPaths::dataRoot();
    return (root ? *root : QDir::homePath()) + QLatin1Char('/') + kFolderName +
           QStringLiteral("-missing/") + name;
}

QStringList sweepLeftovers() {
    const auto own = folder();
    if (!own)
        return {};
    QStringList kept;
    int removed = 0;
    const QDir dir(*own);
    // Hidden and System bring in dot files, broken links, pipes and sockets, which would otherwise
    // stay in the folder unseen.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = dir.filePath(name);
        // Only a plain file is opened: nothing in this folder can make the start wait.
        const QFileInfo info(path);
        // isFile() follows a link to its target, so a link to a regular file has to be ruled out
        // separately. Such a link is removed below, not what it points to.
        const bool plainFile = info.isFile() && !info.isSymLink();
        const auto seconds =
            plainFile && isDictation(name) ? AudioFileInfo::duration(path) : std::nullopt;
        if (seconds && *seconds > 0.0) {
            kept.append(path);
            continue;
        }
        if (QFile::remove(path))
            ++removed;
    }
    if (!kept.isEmpty() || removed > 0)
        qCInfo(lcTemporaryAudio,
               "Left by an earlier run: %lld finished dictation(s) to store, "
               "%d other file(s) removed",
               static_cast<long long>(kept.size()), removed);
    return kept;
}

} // namespace TemporaryAudio
