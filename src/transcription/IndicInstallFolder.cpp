/*
 * Decides from the disk whether a complete model is installed, and exchanges one installation for
 * another by renaming entries inside a single root folder. The stored manifest acts as the commit
 * mark: swap() moves it aside before the other old entries and writes the new one after the new
 * files. When a step fails, swap() hands the entries already moved in to restorePrevious(), which
 * clears them and brings the old ones back. recoverInterruptedSwap() reads the same mark after a
 * restart, so it has to run before checkInstalledOnDisk() is believed.
 */
#include "transcription/IndicInstallFolder.h"

#include "core/JsonFile.h"
#include "core/SaveFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcInstallFolder, "com.murvane.mac.IndicInstaller")

namespace {

constexpr qint64 kHashChunk = 1 << 20;

bool removeEntry(const QString& path) {
    const QFileInfo info(path);
    // A link to a folder counts as a folder for isDir(), so links are excluded here and removed as
    // links, leaving their target alone.
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    // exists() follows links and is false for a dangling one, so isSymLink() is asked as well. A
    // path with nothing at it counts as removed.
    return !info.exists() && !info.isSymLink() ? true : QFile::remove(path);
}

} // namespace

IndicInstallFolder::IndicInstallFolder(QString root)
    : m_root(std::move(root)) {}

QString IndicInstallFolder::entry(const QString& name) const {
    return m_root + QLatin1Char('/') + name;
}

QString IndicInstallFolder::stagingFolder() const {
    return entry(StagingName);
}

std::optional<InstalledManifest> IndicInstallFolder::loadInstalledManifest() const {
    QFile file(entry(ManifestName));
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcInstallFolder, "manifest read failed: %s", qUtf8Printable(file.errorString()));
        return std::nullopt;
    }
    auto decoded = InstalledManifest::decode(file.readAll());
    if (const auto* error = std::get_if<QString>(&decoded)) {
        file.close();
        const QString movedTo = JsonFile::quarantine(file.fileName());
        qCWarning(lcInstallFolder, "manifest read failed: %s (moved to %s)", qUtf8Printable(*error),
                  qUtf8Printable(movedTo));
        return std::nullopt;
    }
    return std::get<InstalledManifest>(std::move(decoded));
}

bool IndicInstallFolder::checkInstalledOnDisk() const {
    const std::optional<InstalledManifest> manifest = loadInstalledManifest();
    if (!manifest)
        return false;
    for (const ManifestFile& file : manifest->files) {
        if (!hasListedSize(entry(file.path), file.bytes))
            return false;
    }
    return true;
}

bool IndicInstallFolder::hasListedSize(const QString& path, qint64 bytes) {
    const QFileInfo info(path);
    // isFile() and size() describe the target of a link, so without the link test a link to a file
    // of the right size would pass.
    return info.isFile() && !info.isSymLink() && info.size() == bytes;
}

std::optional<QByteArray> IndicInstallFolder::sha256(const QString& path,
                                                     const CancellationToken& cancel) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (;;) {
        if (cancel.isCancelled())
            return std::nullopt;
        const QByteArray chunk = file.read(kHashChunk);
        if (chunk.isEmpty())
            break;
        hash.addData(chunk);
    }
    // read() gives an empty array both at the end of the file and on an error. Without this test,
    // a read that broke off would yield the digest of the part read so far.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return hash.result().toHex();
}

std::optional<QString> IndicInstallFolder::swap(const QString& source, const QStringList& names,
                                                const QByteArray& manifestData) const {
    QDir root(m_root);
    const QString previous = entry(PreviousName);
    // What an earlier swap left aside is dropped first, so that restorePrevious() can only bring
    // back entries saved by this call.
    removeEntry(previous);
    if (!root.mkdir(PreviousName))
        return QStringLiteral("Could not prepare the model folder for the update.");
    // The manifest goes aside first: while the folder holds one, it is either all old or all new.
    QStringList existing =
        root.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (existing.removeAll(ManifestName) > 0)
        existing.prepend(ManifestName);
    for (const QString& name : existing) {
        // The staging folder stays where it is because the new files are still inside it, and the
        // folder for old entries cannot be moved into itself.
        if (name == StagingName || name == PreviousName)
            continue;
        if (!QFile::rename(entry(name), previous + QLatin1Char('/') + name)) {
            // Nothing new has been moved in yet, so the list is empty and only the entries already
            // set aside return.
            restorePrevious({});
            return QStringLiteral("Could not move the previous model files aside.");
        }
    }
    QStringList movedIn;
    for (const QString& name : names) {
        // QFile::rename does not overwrite, so the old entries must be gone from the root by now.
        // A name joins movedIn only after its rename succeeded, which keeps the rollback to
        // entries that really arrived.
        if (!QFile::rename(source + QLatin1Char('/') + name, entry(name))) {
            restorePrevious(movedIn);
            return QStringLiteral("Could not move the model file \"%1\" into place.").arg(name);
        }
        movedIn.append(name);
    }
    QString reason;
    // From this write on the new installation counts. If the process ends earlier, the root has no
    // manifest and recovery turns to the saved entries; if it ends later, recovery just deletes
    // them.
    if (!SaveFile::write(entry(ManifestName), manifestData, &reason)) {
        restorePrevious(movedIn);
        return QStringLiteral("Could not write the model manifest: ") + reason;
    }
    removeEntry(previous);
    removeEntry(stagingFolder());
    return std::nullopt;
}

void IndicInstallFolder::restorePrevious(const QStringList& movedIn) const {
    for (const QString& name : movedIn)
        removeEntry(entry(name));
    const QString previous = entry(PreviousName);
    const QStringList saved = QDir(previous).entryList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : saved) {
        // The place is cleared first because the rename would fail on an existing entry. A failed
        // rename is logged and the loop goes on with the remaining names.
        removeEntry(entry(name));
        if (!QFile::rename(previous + QLatin1Char('/') + name, entry(name)))
            qCWarning(lcInstallFolder, "could not restore %s", qUtf8Printable(name));
    }
    removeEntry(previous);
}

void IndicInstallFolder::recoverInterruptedSwap() const {
    if (!QFileInfo(entry(PreviousName)).isDir())
        return;
    // With a manifest in the root, either the swap had written the new one or it had not yet moved
    // the old one, which goes first. In both cases the saved folder holds nothing that is needed.
    if (QFileInfo::exists(entry(ManifestName))) {
        removeEntry(entry(PreviousName));
        return;
    }
    qCInfo(lcInstallFolder, "restoring the previous model files after an interrupted update");
    QStringList current = QDir(m_root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                 QDir::NoDotAndDotDot);
    current.removeAll(StagingName);
    current.removeAll(PreviousName);
    restorePrevious(current);
}
