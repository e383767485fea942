/*
 * Unpacks a tar archive in two passes over the same file, so that a bad member found late still
 * leaves the destination untouched. extract() turns the manifest into the sets of allowed files
 * and folders, and listAndCheck() holds each member's header against them without reading its
 * data. Only when that pass refuses nothing does unpack() open the archive again and stream the
 * regular files to disk. Both passes run through forEachMember(), where an empty optional means go
 * on and a text ends the walk; extract() wraps that text into an InstallError.
 */
#include "transcription/IndicBundleExtractor.h"

#include "core/SafePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>
#include <memory>

namespace {

// The read size handed to libarchive, 1,048,576 bytes; it does not limit a member's size.
constexpr la_int64_t kBlockSize = 1 << 20;

struct ArchiveCloser {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveCloser>;

InstallError failure(const QString& text) {
    return InstallError::network(QStringLiteral("tar extract failed: ") + text);
}

// Plain tar only, no compression filters: the unpacked size never exceeds the archive's.
ArchiveReader open(const QString& path, QString& error) {
    ArchiveReader reader(archive_read_new());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(),
                                   static_cast<size_t>(kBlockSize)) != ARCHIVE_OK) {
        // The text belongs to the reader, which is freed on return, so it is copied into a QString
        // first.
        error = QString::fromLocal8Bit(archive_error_string(reader.get()));
        return nullptr;
    }
    return reader;
}

// The member's name without a leading "./"; folders without their trailing "/".
QString memberName(archive_entry* entry) {
    QString name =
        QString::fromUtf8(archive_entry_pathname_utf8(entry) ? archive_entry_pathname_utf8(entry)
                                                             : archive_entry_pathname(entry));
    // The members "./models/a.bin" and "./models/" become "models/a.bin" and "models", the form
    // the manifest's paths are compared in. The archive's own root, "./", ends up as an empty
    // name, which refusal() accepts for a folder.
    while (name.startsWith(QLatin1String("./")))
        name.remove(0, 2);
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return name;
}

struct Expected {
    QHash<QString, qint64> files;
    QSet<QString> folders;
};

Expected expectedMembers(const InstalledManifest& manifest) {
    Expected expected;
    for (const ManifestFile& file : manifest.files) {
        expected.files.insert(file.path, file.bytes);
        // For "a/b/c.bin" this adds "a/b", then "a"; a file at the top level adds no folder.
        QString folder = file.path.section(QLatin1Char('/'), 0, -2);
        while (!folder.isEmpty() && folder != file.path) {
            expected.folders.insert(folder);
            folder = folder.section(QLatin1Char('/'), 0, -2);
        }
    }
    return expected;
}

// Why the member is refused, or nothing.
std::optional<QString> refusal(archive_entry* entry, const QString& name,
                               const Expected& expected) {
    const QString quoted = QLatin1Char('"') + name + QLatin1Char('"');
    // Tested before the type, since a tar hard link can be reported as a regular file.
    if (archive_entry_hardlink(entry) || archive_entry_symlink(entry))
        return QStringLiteral("refused link ") + quoted;
    const mode_t type = archive_entry_filetype(entry);
    if (type == AE_IFDIR) {
        if (name.isEmpty() || expected.folders.contains(name))
            return std::nullopt;
        return QStringLiteral("refused folder outside the manifest ") + quoted;
    }
    if (type != AE_IFREG)
        return QStringLiteral("refused special file ") + quoted;
    if (!SafePath::isPlainRelativePath(name))
        return QStringLiteral("refused unsafe path ") + quoted;
    const auto found = expected.files.constFind(name);
    if (found == expected.files.cend())
        return QStringLiteral("refused file outside the manifest ") + quoted;
    if (!archive_entry_size_is_set(entry) || archive_entry_size(entry) != *found)
        return QStringLiteral("refused file of the wrong size ") + quoted;
    return std::nullopt;
}

// Reads the archive's members in order; the visitor's refusal ends the walk. A visitor that
// does not read a member's data leaves it to be skipped.
template <typename Visit>
std::optional<QString> forEachMember(const QString& archivePath, Visit visit) {
    QString error;
    const ArchiveReader reader = open(archivePath, error);
    if (!reader)
        return error;
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        if (auto refused = visit(reader.get(), entry))
            return refused;
    }
    // Any status but ARCHIVE_OK ends the loop, a mere warning included, and only the end of the
    // archive counts as success.
    if (status != ARCHIVE_EOF)
        return QString::fromLocal8Bit(archive_error_string(reader.get()));
    return std::nullopt;
}

std::optional<QString> listAndCheck(const QString& archivePath, const Expected& expected) {
    return forEachMember(archivePath, [&expected](archive*, archive_entry* entry) {
        const QString raw = QString::fromUtf8(archive_entry_pathname(entry));
        // Tested on the raw name: memberName() would turn "/" into an empty name, which passes as
        // the archive's root folder.
        if (raw.startsWith(QLatin1Char('/')))
            return std::optional(QStringLiteral("refused absolute path \"") + raw +
                                 QLatin1Char('"'));
        return refusal(entry, memberName(entry), expected);
    });
}

const QString kCancelled = QStringLiteral("cancelled");

std::optional<QString> writeMember(archive* reader, const QString& target,
                                   const CancellationToken& cancel) {
    // Folder members are not unpacked themselves, so the target's parents are made here.
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return QStringLiteral("cannot create the folder of ") + target;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return out.errorString();
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int status = ARCHIVE_OK;
    while ((status = archive_read_data_block(reader, &block, &size, &offset)) == ARCHIVE_OK) {
        if (cancel.isCancelled())
            return kCancelled;
        // Blocks carry their own offset: a sparse member can skip a range, and seeking over it
        // keeps the later data in its place instead of moving it forward.
        if (!out.seek(offset) || out.write(static_cast<const char*>(block),
                                           static_cast<qint64>(size)) != static_cast<qint64>(size))
            return out.errorString();
    }
    if (status != ARCHIVE_EOF)
        return QString::fromLocal8Bit(archive_error_string(reader));
    // QFile buffers writes, so a full disk may show only here; the close in the destructor would
    // report nothing to the caller.
    if (!out.flush())
        return out.errorString();
    return std::nullopt;
}

std::optional<QString> unpack(const QString& archivePath, const QString& destination,
                              const CancellationToken& cancel) {
    return forEachMember(archivePath,
                         [&destination, &cancel](archive* reader, archive_entry* entry) {
                             if (cancel.isCancelled())
                                 return std::optional(kCancelled);
                             // Written out as an optional of QString, since std::nullopt would
                             // give the lambda a second return type.
                             if (archive_entry_filetype(entry) != AE_IFREG)
                                 return std::optional<QString>();
                             // The name is resolved below the destination even though the listing
                             // accepted it, because this pass reads the archive anew.
                             const std::optional<QString> target =
                                 SafePath::resolveUnder(destination, memberName(entry));
                             if (!target)
                                 return std::optional(QStringLiteral("refused unsafe path \"") +
                                                      memberName(entry) + QLatin1Char('"'));
                             return writeMember(reader, *target, cancel);
                         });
}

} // namespace

namespace IndicBundleExtractor {

std::optional<InstallError> extract(const QString& archivePath, const QString& destination,
                                    const InstalledManifest& manifest,
                                    const CancellationToken& cancel) {
    if (const auto refused = listAndCheck(archivePath, expectedMembers(manifest)))
        return failure(*refused);
    // The listing does not look at the token: a cancel made during it takes effect at the first
    // member here and comes back as "tar extract failed: cancelled".
    if (const auto failed = unpack(archivePath, destination, cancel))
        return failure(*failed);
    return std::nullopt;
}

} // namespace IndicBundleExtractor
