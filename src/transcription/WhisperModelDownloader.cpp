/*
 * Downloads one model file at a time to disk and reports either its final path or a user-facing
 * cause. fetch() answers at once if the target is already complete; otherwise HashedDownload
 * streams the body through writingTo() into a ".part" file beside the target. failureOf() turns a
 * transfer failure into text built by message(). After a good transfer the part file is flushed
 * and closed, and then install() syncs and renames it on a worker pool. Once the part file is
 * open, each failure that fetch() returns removes it first.
 */
#include "transcription/WhisperModelDownloader.h"

#include "core/BuildConfig.h"
#include "core/OffThread.h"
#include "core/WorkPools.h"
#include "transcription/HashedDownload.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkRequest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcModelDownload, "com.murvane.mac.WhisperModelDownload")

namespace {

// A stalled transfer (no bytes at all for this long) fails instead of hanging forever.
constexpr int kTransferTimeoutMs = 60000;
// Smallest progress step that is reported.
constexpr double kProgressStep = 0.005;

// Puts the checked file in place once its data is on disk. Syncing gigabytes may take seconds,
// so this runs off the GUI thread. Nothing on success, else the cause.
std::optional<QString> install(const QString& partPath, const QString& target) {
    // The data must be synced before the rename. With the order reversed, a power cut could leave
    // the final name on a file whose contents never reached the disk, and a later fetch() looks
    // just at size and magic, not at the digest.
    const QByteArray part = QFile::encodeName(partPath);
    const int file = ::open(part.constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = file >= 0 && ::fsync(file) == 0;
    // errno is saved here because the close() below may overwrite it. The value is read only when
    // open or fsync failed.
    const int syncError = errno;
    if (file >= 0)
        ::close(file);
    if (!synced)
        return QString::fromLocal8Bit(std::strerror(syncError));
    // Both names lie in the same folder, so the rename stays within one file system and replaces
    // an existing target in one step. Readers see the old file or the new one, never a mixture.
    if (std::rename(part.constData(), QFile::encodeName(target).constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // Syncing the folder makes the new name itself durable. This is best effort: the model is
    // already in place, so a failure here does not turn the install into an error.
    const int folder = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return std::nullopt;
}

// An empty path is what marks a Fetched as failed, so the message travels alone.
WhisperModelSource::Fetched failed(const QString& message) {
    return {QString(), message};
}

// The sink keeps a reference to the file, so the QFile must outlive the download that uses it.
// Returning nothing accepts the piece; returning text refuses it with that cause.
HashedDownload::Sink writingTo(QFile& out) {
    return [&out](const QByteArray& piece) -> std::optional<QString> {
        // One comparison catches both an error (-1) and a short write.
        if (out.write(piece) != piece.size())
            return out.errorString();
        return std::nullopt;
    };
}

QString sizeDetail(qint64 expected, qint64 actual) {
    return QStringLiteral("expected %1 bytes, got %2").arg(expected).arg(actual);
}

// The user-facing cause of a failed download; nothing when it arrived whole.
std::optional<QString> failureOf(const HashedDownload::Result& result, qint64 size) {
    using Error = WhisperModelDownloader::Error;
    using Failure = HashedDownload::Failure;
    if (!result.failure)
        return std::nullopt;
    switch (*result.failure) {
    case Failure::httpStatus:
        return WhisperModelDownloader::message(Error::httpStatus,
                                               QString::number(result.httpStatus));
    case Failure::wrongLength:
    case Failure::tooLong:
        // Reports the number that disagrees with the pinned size. With 1000 bytes expected and 900
        // announced, the text says "got 900"; with 1000 announced but 700 received, or no
        // announcement at all, it gives the received count.
        return WhisperModelDownloader::message(
            Error::sizeMismatch,
            sizeDetail(size, result.announced && *result.announced != size ? *result.announced
                                                                           : result.received));
    case Failure::checksum:
        return WhisperModelDownloader::message(Error::checksumMismatch, {});
    case Failure::sink:
        return WhisperModelDownloader::message(Error::cannotWriteFile, result.detail);
    case Failure::notHttp:
        return WhisperModelDownloader::message(Error::network,
                                               QStringLiteral("the answer was not HTTP"));
    // An aborted transfer is worded like a network failure, with the download's own detail.
    case Failure::network:
    case Failure::aborted:
        return WhisperModelDownloader::message(Error::network, result.detail);
    }
    return std::nullopt;
}

} // namespace

// The detail completes four of the messages; noModelsFolder and checksumMismatch ignore it, so
// callers pass an empty one there.
QString WhisperModelDownloader::message(Error error, const QString& detail) {
    switch (error) {
    case Error::noModelsFolder:
        return QStringLiteral("The folder for Whisper models could not be created.");
    case Error::cannotWriteFile:
        return QStringLiteral("The model file could not be saved: ") + detail;
    case Error::network:
        return QStringLiteral("The model download failed: ") + detail;
    case Error::httpStatus:
        return QStringLiteral("The model server answered with HTTP status ") + detail +
               QLatin1Char('.');
    case Error::sizeMismatch:
        return QStringLiteral("The downloaded model file has the wrong size (") + detail +
               QStringLiteral(").");
    case Error::checksumMismatch:
        return QStringLiteral("The downloaded model file is damaged (its checksum does not "
                              "match).");
    }
    return {};
}

// m_modelsFolder stays empty here, which makes modelsFolder() ask the catalogue for its folder.
WhisperModelDownloader::WhisperModelDownloader()
    : m_hub(QString::fromUtf8(BuildConfig::whisperHub))
    , m_files([](WhisperKitModel model) { return model.modelFile(); }) {}

WhisperModelDownloader::WhisperModelDownloader(const QUrl& hub, const QString& modelsFolder,
                                               FileTable files)
    : m_hub(hub)
    , m_modelsFolder(modelsFolder)
    , m_files(std::move(files)) {}

// An empty folder given to the other constructor selects the catalogue's folder too. The catalogue
// is asked on each call, so a folder that could not be created earlier gets another try.
std::optional<QString> WhisperModelDownloader::modelsFolder() const {
    if (m_modelsFolder.isEmpty())
        return WhisperKitModel::modelsFolder();
    return m_modelsFolder;
}

// The parameters are taken by value because the coroutine suspends: its frame keeps its own model
// and progress callback after the caller's expressions are gone.
QCoro::Task<WhisperModelSource::Fetched> WhisperModelDownloader::fetch(WhisperKitModel model,
                                                                       Progress progress) {
    const WhisperModelFile file = m_files(model);
    const auto folder = modelsFolder();
    if (!folder)
        co_return failed(message(Error::noModelsFolder, {}));
    const QString target = *folder + QLatin1Char('/') + file.fileName;
    if (WhisperKitModel::isCompleteModelFile(target, file.size))
        co_return Fetched{target, {}};

    // Keeping the part file beside the target is what lets install() finish with a plain rename.
    const QString partPath = target + QStringLiteral(".part");
    QFile part(partPath);
    // Truncating drops whatever an interrupted run left behind; a download starts from the first
    // byte and is not resumed.
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate))
        co_return failed(message(Error::cannotWriteFile, part.errorString()));

    QUrl url = m_hub;
    // The file name is appended to the hub's own path, so a hub path of "/models" gives
    // "/models/ggml-base.bin".
    url.setPath(m_hub.path() + QLatin1Char('/') + file.fileName);
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Murvane/%1").arg(QLatin1String(BuildConfig::version)));
    qCInfo(lcModelDownload, "downloading %s", qUtf8Printable(url.toString()));

    double reported = 0.0;
    // Captures by reference are valid across the co_await because these locals live in the
    // coroutine frame, which also holds the download.
    const auto progressed = [&progress, &reported, &file](qint64 received) {
        // A table entry without a size counts as complete, which avoids dividing by zero.
        const double fraction =
            file.size > 0 ? static_cast<double>(received) / static_cast<double>(file.size) : 1.0;
        // Reports are thinned to steps of half a percent. For a file of 1,000,000 bytes the first
        // comes once 5,000 bytes have arrived. The second condition lets the final 1.0 through
        // even when the last step is smaller.
        if (progress && (fraction - reported >= kProgressStep || received == file.size)) {
            reported = fraction;
            progress(fraction);
        }
    };
    HashedDownload download(m_network, request,
                            HashedDownload::Expected::file(file.size, file.sha256), writingTo(part),
                            progressed);
    QCoro::Task<HashedDownload::Result> downloading = download.run();
    const HashedDownload::Result result = co_await downloading;
    std::optional<QString> failure = failureOf(result, file.size);
    // QFile buffers writes, so a full disk may show up only at this flush. It is checked here
    // because close() returns no result, and only after a good transfer, so that it cannot replace
    // an earlier cause.
    if (!failure && !part.flush())
        failure = message(Error::cannotWriteFile, part.errorString());
    // Closed on both paths before the file is removed or handed to install(), which opens it again
    // by name.
    part.close();
    if (failure) {
        qCWarning(lcModelDownload, "download of %s failed: %s", qUtf8Printable(file.fileName),
                  qUtf8Printable(*failure));
        QFile::remove(partPath);
        co_return failed(*failure);
    }
    // The lambda copies both paths because it runs on another thread. Awaiting the future keeps
    // the GUI thread free during the sync.
    const QFuture<std::optional<QString>> installing = OffThread::runOnPool(
        WorkPools::longJobs(), [partPath, target] { return install(partPath, target); });
    const std::optional<QString> installError = co_await installing;
    // The sync or the rename failed, so the new file never took the target's name and just the
    // part file needs clearing away.
    if (installError) {
        QFile::remove(partPath);
        co_return failed(message(Error::cannotWriteFile, *installError));
    }
    qCInfo(lcModelDownload, "installed %s", qUtf8Printable(file.fileName));
    co_return Fetched{target, {}};
}
