#include "transcription/WhisperModelDownloader.h"

#include "core/BuildConfig.h"
#include "core/OffThread.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcModelDownload, "com.murvane.mac.WhisperModelDownload")

namespace {

// A stalled transfer (no bytes at all for this long) fails instead of hanging forever.
constexpr int kTransferTimeoutMs = 60000;
// Memory held for data the file has not taken yet.
constexpr qint64 kReadBufferBytes = 1 << 20;
// Smallest progress step that is reported.
constexpr double kProgressStep = 0.005;

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

// One running download: the .part file, the digest and the byte count.
class ModelTransfer {
public:
    ModelTransfer(const WhisperModelFile& file, const QString& partPath,
                  WhisperModelSource::Progress progress)
        : m_file(file)
        , m_part(partPath)
        , m_hash(QCryptographicHash::Sha256)
        , m_progress(std::move(progress)) {}

    bool open() { return m_part.open(QIODevice::WriteOnly | QIODevice::Truncate); }
    [[nodiscard]] QString fileError() const { return m_part.errorString(); }

    // Takes what the reply has; false (with failure() set) when the transfer must stop.
    bool consume(QNetworkReply& reply) {
        if (m_failure)
            return false;
        const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && status.toInt() != 200) {
            fail(WhisperModelDownloader::Error::HttpStatus, QString::number(status.toInt()));
            return false;
        }
        if (const auto length = announcedLength(reply); length && *length != m_file.size) {
            fail(WhisperModelDownloader::Error::SizeMismatch, sizeDetail(m_file.size, *length));
            return false;
        }
        const QByteArray data = reply.readAll();
        if (m_received + data.size() > m_file.size) {
            fail(WhisperModelDownloader::Error::SizeMismatch,
                 sizeDetail(m_file.size, m_received + data.size()));
            return false;
        }
        if (m_part.write(data) != data.size()) {
            fail(WhisperModelDownloader::Error::CannotWriteFile, m_part.errorString());
            return false;
        }
        m_hash.addData(data);
        m_received += data.size();
        reportProgress();
        return true;
    }

    // Closes the file and checks size and digest.
    bool finish() {
        if (m_failure)
            return false;
        if (!m_part.flush()) {
            fail(WhisperModelDownloader::Error::CannotWriteFile, m_part.errorString());
            return false;
        }
        m_part.close();
        if (m_received != m_file.size) {
            fail(WhisperModelDownloader::Error::SizeMismatch, sizeDetail(m_file.size, m_received));
            return false;
        }
        if (m_hash.result().toHex() != m_file.sha256.toLower()) {
            fail(WhisperModelDownloader::Error::ChecksumMismatch, {});
            return false;
        }
        return true;
    }

    void fail(WhisperModelDownloader::Error error, const QString& detail) {
        if (!m_failure)
            m_failure = WhisperModelDownloader::message(error, detail);
    }
    [[nodiscard]] const std::optional<QString>& failure() const { return m_failure; }

    // Removes the .part file after a failure.
    void discard() {
        m_part.close();
        m_part.remove();
    }

private:
    // The length the final response announces. After a redirect the reply holds the headers of
    // every response joined with commas ("0, 574041195"); the last one is the file's.
    static std::optional<qint64> announcedLength(const QNetworkReply& reply) {
        const QByteArray header = reply.rawHeader("Content-Length");
        if (header.isEmpty())
            return std::nullopt;
        bool ok = false;
        const qint64 length = header.split(',').last().trimmed().toLongLong(&ok);
        return ok && length >= 0 ? std::optional<qint64>(length) : std::nullopt;
    }

    static QString sizeDetail(qint64 expected, qint64 actual) {
        return QStringLiteral("expected %1 bytes, got %2").arg(expected).arg(actual);
    }

    void reportProgress() {
        const double fraction =
            m_file.size > 0 ? static_cast<double>(m_received) / static_cast<double>(m_file.size)
                            : 1.0;
        if (m_progress && (fraction - m_reported >= kProgressStep || m_received == m_file.size)) {
            m_reported = fraction;
            m_progress(fraction);
        }
    }

    WhisperModelFile m_file;
    QFile m_part;
    QCryptographicHash m_hash;
    WhisperModelSource::Progress m_progress;
    qint64 m_received = 0;
    double m_reported = 0.0;
    std::optional<QString> m_failure;
};

// Puts the checked file in place once its data is on disk. Syncing gigabytes may take seconds,
// so this runs off the GUI thread. Nothing on success, else the cause.
std::optional<QString> install(const QString& partPath, const QString& target) {
    const QByteArray part = QFile::encodeName(partPath);
    const int file = ::open(part.constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = file >= 0 && ::fsync(file) == 0;
    const int syncError = errno;
    if (file >= 0)
        ::close(file);
    if (!synced)
        return QString::fromLocal8Bit(std::strerror(syncError));
    if (std::rename(part.constData(), QFile::encodeName(target).constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const int folder = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return std::nullopt;
}

WhisperModelSource::Fetched failed(const QString& message) {
    return {QString(), message};
}

} // namespace

QString WhisperModelDownloader::message(Error error, const QString& detail) {
    switch (error) {
    case Error::NoModelsFolder:
        return QStringLiteral("The folder for Whisper models could not be created.");
    case Error::CannotWriteFile:
        return QStringLiteral("The model file could not be saved: ") + detail;
    case Error::Network:
        return QStringLiteral("The model download failed: ") + detail;
    case Error::HttpStatus:
        return QStringLiteral("The model server answered with HTTP status ") + detail +
               QLatin1Char('.');
    case Error::SizeMismatch:
        return QStringLiteral("The downloaded model file has the wrong size (") + detail +
               QStringLiteral(").");
    case Error::ChecksumMismatch:
        return QStringLiteral("The downloaded model file is damaged (its checksum does not "
                              "match).");
    }
    return {};
}

WhisperModelDownloader::WhisperModelDownloader()
    : m_hub(QString::fromUtf8(BuildConfig::whisperHub))
    , m_files([](WhisperKitModel model) { return model.modelFile(); }) {}

WhisperModelDownloader::WhisperModelDownloader(const QUrl& hub, const QString& modelsFolder,
                                               FileTable files)
    : m_hub(hub)
    , m_modelsFolder(modelsFolder)
    , m_files(std::move(files)) {}

std::optional<QString> WhisperModelDownloader::modelsFolder() const {
    if (m_modelsFolder.isEmpty())
        return WhisperKitModel::modelsFolder();
    return m_modelsFolder;
}

QCoro::Task<WhisperModelSource::Fetched> WhisperModelDownloader::fetch(WhisperKitModel model,
                                                                       Progress progress) {
    const WhisperModelFile file = m_files(model);
    const auto folder = modelsFolder();
    if (!folder)
        co_return failed(message(Error::NoModelsFolder, {}));
    const QString target = *folder + QLatin1Char('/') + file.fileName;
    if (WhisperKitModel::isCompleteModelFile(target, file.size))
        co_return Fetched{target, {}};

    const QString partPath = target + QStringLiteral(".part");
    ModelTransfer transfer(file, partPath, std::move(progress));
    if (!transfer.open())
        co_return failed(message(Error::CannotWriteFile, transfer.fileError()));

    QUrl url = m_hub;
    url.setPath(m_hub.path() + QLatin1Char('/') + file.fileName);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Murvane/%1").arg(QLatin1String(BuildConfig::version)));
    qCInfo(lcModelDownload, "downloading %s", qUtf8Printable(url.toString()));

    const std::unique_ptr<QNetworkReply, ReplyDeleter> reply(m_network.get(request));
    reply->setReadBufferSize(kReadBufferBytes);
    QNetworkReply* const replyPtr = reply.get();
    const auto connection =
        QObject::connect(replyPtr, &QNetworkReply::readyRead, replyPtr, [&transfer, replyPtr] {
            if (!transfer.consume(*replyPtr))
                replyPtr->abort();
        });
    co_await replyPtr;
    QObject::disconnect(connection);

    if (!transfer.failure()) {
        if (replyPtr->error() != QNetworkReply::NoError) {
            const QVariant status = replyPtr->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (status.isValid() && status.toInt() != 200)
                transfer.fail(Error::HttpStatus, QString::number(status.toInt()));
            else
                transfer.fail(Error::Network, replyPtr->errorString());
        } else if (transfer.consume(*replyPtr)) {
            transfer.finish();
        }
    }
    if (const auto& failure = transfer.failure()) {
        qCWarning(lcModelDownload, "download of %s failed: %s", qUtf8Printable(file.fileName),
                  qUtf8Printable(*failure));
        transfer.discard();
        co_return failed(*failure);
    }
    const QFuture<std::optional<QString>> installing =
        OffThread::runOnPool([partPath, target] { return install(partPath, target); });
    const std::optional<QString> installError = co_await installing;
    if (installError) {
        transfer.discard();
        co_return failed(message(Error::CannotWriteFile, *installError));
    }
    qCInfo(lcModelDownload, "installed %s", qUtf8Printable(file.fileName));
    co_return Fetched{target, {}};
}
