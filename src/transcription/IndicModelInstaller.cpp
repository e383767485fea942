/*
 * Downloads a model, checks it against its manifest and puts it in place, reporting each stage
 * through setState(). install() creates a Run and starts a coroutine that fetches the manifest,
 * tries the single archive if one is listed, and otherwise or on failure fetches the files one by
 * one. Both ways collect their data in the staging folder and end in the install folder's swap().
 * The Run is shared by the coroutines and can outlive the installer, whose destructor cancels it.
 * Code that resumes after a co_await must therefore check the cancel token before it touches a
 * member of the installer.
 */
#include "transcription/IndicModelInstaller.h"

#include "core/AppPaths.h"
#include "core/BuildConfig.h"
#include "core/OffThread.h"
#include "core/SafePath.h"
#include "core/WorkPools.h"
#include "transcription/HashedDownload.h"
#include "transcription/IndicBundleExtractor.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>

#include <vector>

Q_LOGGING_CATEGORY(lcIndicInstaller, "com.murvane.mac.IndicInstaller")

namespace {

constexpr int kManifestTimeoutMs = 30000;
constexpr int kFileTimeoutMs = 60000;
// 8 << 20 is 8388608 bytes, the most that is accepted for a manifest, which is held in memory as a
// whole.
constexpr qint64 kManifestLimit = 8 << 20;
constexpr qint64 kProgressIntervalMs = 100;

std::optional<InstallError> connectionError(QNetworkReply::NetworkError error,
                                            const QString& errorString) {
    switch (error) {
    case QNetworkReply::NoError:
        return std::nullopt;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ConnectionRefusedError:
        return InstallError::hostUnreachable();
    case QNetworkReply::TimeoutError:
    // Qt reports a request that ran into its transfer timeout as a cancelled operation, so both
    // codes give the timeout message.
    case QNetworkReply::OperationCanceledError:
        return InstallError::timedOut();
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        return InstallError::noConnection();
    default:
        return InstallError::described(errorString);
    }
}

QString bytesText(qint64 bytes) {
    return QString::number(bytes) + QStringLiteral(" bytes");
}

// The failure of a download apart from its size and digest; nothing when it arrived whole or
// only its content is wrong.
std::optional<InstallError> transferError(const HashedDownload::Result& result, const QUrl& url,
                                          bool withUrl) {
    using Failure = HashedDownload::Failure;
    if (!result.failure)
        return std::nullopt;
    switch (*result.failure) {
    case Failure::httpStatus: {
        // A 404 reads "HTTP 404" for the bundle, which passes withUrl as false, and "HTTP 404
        // from" plus the address for the manifest and the single files.
        QString detail = QStringLiteral("HTTP ") + QString::number(result.httpStatus);
        if (withUrl)
            detail += QStringLiteral(" from ") + url.toString(QUrl::FullyEncoded);
        return InstallError::network(detail);
    }
    case Failure::notHttp:
        return InstallError::network(QStringLiteral("non-HTTP response from ") +
                                     url.toString(QUrl::FullyEncoded));
    case Failure::sink:
        return InstallError::described(result.detail);
    case Failure::network:
        return connectionError(result.networkError, result.detail);
    // Size and digest failures are left to contentError(), which has the manifest entry needed to
    // name the expected value.
    case Failure::wrongLength:
    case Failure::tooLong:
    case Failure::checksum:
    case Failure::aborted:
        return std::nullopt;
    }
    return std::nullopt;
}

// A file whose size or digest differs from the manifest's.
std::optional<InstallError> contentError(const HashedDownload::Result& result,
                                         const ManifestFile& file) {
    using Failure = HashedDownload::Failure;
    if (result.failure == Failure::wrongLength || result.failure == Failure::tooLong) {
        // The announced length is reported when it differs from the manifest, otherwise the bytes
        // received. For a listed size of 1000, an announced 1200 gives "1200 bytes"; with nothing
        // announced, 400 received gives "400 bytes" and 1500 received gives "more than 1500
        // bytes", since the rest of the transfer is unknown.
        const bool announced = result.announced && *result.announced != file.bytes;
        const qint64 got = announced ? *result.announced : result.received;
        return InstallError::checksumMismatch(
            file.path, bytesText(file.bytes),
            (!announced && got > file.bytes ? QStringLiteral("more than ") : QString()) +
                bytesText(got));
    }
    if (result.failure == Failure::checksum)
        return InstallError::checksumMismatch(file.path, file.sha256,
                                              QString::fromLatin1(result.sha256));
    return std::nullopt;
}

// A sink that writes every piece to the open file.
HashedDownload::Sink writingTo(QFile& out) {
    // The file is captured by reference, so it must live until the download has ended; callers
    // keep it in the same coroutine frame. A short write counts as a failure too, and the returned
    // text becomes the detail of the sink failure.
    return [&out](const QByteArray& data) -> std::optional<QString> {
        if (out.write(data) != data.size())
            return out.errorString();
        return std::nullopt;
    };
}

bool removeTree(const QString& path) {
    return QDir(path).removeRecursively();
}

} // namespace

// The state of one installation attempt. Each coroutine holds it by shared pointer, so the network
// manager, the queue and the cancel token stay valid even when the installer is destroyed while a
// download is waiting.
struct IndicModelInstaller::Run {
    CancellationToken cancel;
    QNetworkAccessManager network;
    QSet<HashedDownload*> active;
    QString staging;
    QElapsedTimer started;

    // The per-file queue.
    QList<std::pair<int, ManifestFile>> pending;
    // Index of the first queue entry no worker has taken. Workers give way to each other only at a
    // co_await, so reading and advancing it in one expression needs no lock.
    qsizetype next = 0;
    std::optional<InstallError> firstError;

    void abortActive() {
        // The loop walks a copy, so a get() that resumes during an abort can take its entry out of
        // the active set without disturbing the iteration.
        const QSet<HashedDownload*> downloads = active;
        for (HashedDownload* download : downloads)
            download->abort();
    }

    // Downloads the URL into the sink, checked against what is expected of it.
    QCoro::Task<HashedDownload::Result> get(QUrl url, int timeoutMs,
                                            HashedDownload::Expected expected,
                                            HashedDownload::Sink sink,
                                            HashedDownload::Progress progress) {
        QNetworkRequest request(url);
        // Qt's transfer timeout runs out when no data moves for that long, so it does not limit
        // the total time of a large file.
        request.setTransferTimeout(timeoutMs);
        HashedDownload download(network, request, std::move(expected), std::move(sink),
                                std::move(progress));
        // The set holds the address of a local object. That works because the coroutine frame
        // keeps it alive across the co_await, and the entry is taken out before the frame ends.
        active.insert(&download);
        QCoro::Task<HashedDownload::Result> running = download.run();
        const HashedDownload::Result result = co_await running;
        active.remove(&download);
        co_return result;
    }
};

QUrl IndicModelInstaller::defaultBaseURL() {
    QUrl url(QString::fromUtf8(BuildConfig::indicSource));
    // A source path of "/a" becomes "/a/", then the model folder name, then "/v1". The slash is
    // added unconditionally, so the source path should not end in one.
    url.setPath(url.path() + QLatin1Char('/') + ModelFolderName + QStringLiteral("/v1"));
    return url;
}

std::optional<QString> IndicModelInstaller::defaultInstallRoot() {
    const std::optional<QString> root = AppPaths::dataRoot();
    if (!root)
        return std::nullopt;
    return *root + QStringLiteral("/models/") + ModelFolderName;
}

IndicModelInstaller& IndicModelInstaller::shared() {
    // The instance is allocated once and not deleted, so its destructor does not run while the
    // process shuts down. Without a data root the install root is empty, which the methods below
    // treat as not installed.
    static IndicModelInstaller* const instance =
        new IndicModelInstaller(defaultBaseURL(), defaultInstallRoot().value_or(QString()));
    return *instance;
}

IndicModelInstaller::IndicModelInstaller(QUrl baseURL, QString installRoot, QObject* parent)
    : QObject(parent)
    , m_baseURL(std::move(baseURL))
    , m_folder(std::move(installRoot)) {
    // An empty root would turn the manifest path into "/manifest.json", so the folder is left
    // alone. Recovery comes before the check because an interrupted swap may have left the only
    // manifest in the folder for old entries. The state is set directly, without a signal, as
    // nobody can be connected yet.
    if (!m_folder.root().isEmpty()) {
        m_folder.recoverInterruptedSwap();
        if (m_folder.checkInstalledOnDisk())
            m_state.kind = State::Kind::ready;
    }
}

IndicModelInstaller::~IndicModelInstaller() {
    if (m_run) {
        // The token is cancelled before the downloads are aborted, so a coroutine that the abort
        // resumes already sees that the installer is going away.
        m_run->cancel.cancel();
        m_run->abortActive();
    }
}

void IndicModelInstaller::setState(const State& state) {
    // An equal state emits nothing, so callers may publish as often as they like without waking
    // listeners for no change.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

bool IndicModelInstaller::isInstalled() const {
    // Once the state is ready the disk is not consulted. In every other state each call reads the
    // manifest and the file sizes again.
    return m_state.kind == State::Kind::ready || checkInstalledOnDisk();
}

bool IndicModelInstaller::checkInstalledOnDisk() const {
    return !m_folder.root().isEmpty() && m_folder.checkInstalledOnDisk();
}

std::optional<InstalledManifest> IndicModelInstaller::loadInstalledManifest() const {
    if (m_folder.root().isEmpty())
        return std::nullopt;
    return m_folder.loadInstalledManifest();
}

QUrl IndicModelInstaller::fileUrl(const QString& relativePath) const {
    QUrl url = m_baseURL;
    // setPath() takes decoded text, so names from the manifest are passed as they are and Qt does
    // the encoding. A base path "/a/v1" and the name "x/y.bin" give "/a/v1/x/y.bin".
    url.setPath(m_baseURL.path() + QLatin1Char('/') + relativePath);
    return url;
}

void IndicModelInstaller::install() {
    // A call while a run is active or after success does nothing. After a failure m_run is empty
    // again, so another call starts a new attempt with its own token and queue.
    if (m_state.kind == State::Kind::ready || m_run)
        return;
    m_run = std::make_shared<Run>();
    // The coroutine runs at once up to its first real wait, so the state has already changed when
    // install() returns. The returned task is dropped; the coroutine goes on without it.
    runInstall(m_run);
}

QCoro::Task<> IndicModelInstaller::runInstall(std::shared_ptr<Run> run) {
    run->started.start();
    auto steps = runInstallSteps(run);
    const Outcome outcome = co_await steps;
    if (run->cancel.isCancelled()) {
        // The installer is gone: touch nothing of it.
        co_return;
    }
    if (outcome) {
        qCWarning(lcIndicInstaller, "install failed: %s", qUtf8Printable(outcome->description()));
        State failed = State::of(State::Kind::failed);
        failed.message = outcome->userFacingMessage();
        setState(failed);
    } else {
        setState(State::of(State::Kind::ready));
    }
    // Released after the final state is published, so install() refuses a second run until then.
    m_run.reset();
}

QCoro::Task<IndicModelInstaller::Outcome>
IndicModelInstaller::runInstallSteps(std::shared_ptr<Run> run) {
    setState(State::of(State::Kind::downloadingManifest));
    if (m_folder.root().isEmpty() || !AppPaths::ensurePrivateFolder(m_folder.root()))
        co_return InstallError::described(
            QStringLiteral("The folder for the Indic model could not be created."));
    // Repeated for each attempt because swap() begins by deleting the folder of old entries.
    // Whatever an interrupted swap saved there has to be settled before that.
    m_folder.recoverInterruptedSwap();

    const QUrl manifestUrl = fileUrl(IndicInstallFolder::ManifestName);
    qCInfo(lcIndicInstaller, "fetching manifest from %s",
           qUtf8Printable(manifestUrl.toString(QUrl::FullyEncoded)));
    QByteArray manifestData;
    HashedDownload::Sink collect =
        [&manifestData](const QByteArray& data) -> std::optional<QString> {
        manifestData += data;
        return std::nullopt;
    };
    // Nothing is known in advance about the manifest's size or digest, so only the upper limit is
    // checked. transferError() stays silent about a limit that was passed, which is why the two
    // length failures are tested separately below.
    auto fetching = run->get(manifestUrl, kManifestTimeoutMs,
                             HashedDownload::Expected::atMost(kManifestLimit), collect, {});
    const HashedDownload::Result fetched = co_await fetching;
    if (run->cancel.isCancelled())
        co_return std::nullopt;
    if (auto failed = transferError(fetched, manifestUrl, true))
        co_return failed;
    if (fetched.failure == HashedDownload::Failure::wrongLength ||
        fetched.failure == HashedDownload::Failure::tooLong)
        co_return InstallError::described(
            QStringLiteral("The model manifest could not be read: it is too large."));

    auto decoded = InstalledManifest::decode(manifestData);
    if (const auto* error = std::get_if<QString>(&decoded))
        co_return InstallError::described(*error);
    const InstalledManifest manifest = std::get<InstalledManifest>(std::move(decoded));

    run->staging = m_folder.stagingFolder();
    if (!QDir().mkpath(run->staging))
        co_return InstallError::described(
            QStringLiteral("The staging folder for the Indic model could not be created."));

    if (manifest.bundle) {
        auto bundleRoad = runBundleInstall(run, manifest, manifestData);
        const Outcome bundle = co_await bundleRoad;
        // An empty outcome stands for success and for a cancelled run alike, so the token has to
        // be read before the outcome.
        if (run->cancel.isCancelled())
            co_return std::nullopt;
        if (!bundle)
            co_return std::nullopt;
        qCWarning(lcIndicInstaller, "bundle install failed, falling back to per-file: %s",
                  qUtf8Printable(bundle->description()));
        // Any bundle failure, even one in the final swap, leads here, and its error is only
        // logged; what the user sees is the result of the per-file way. Staging is emptied first,
        // so the archive and half-unpacked files are gone before the resume scan.
        removeTree(run->staging);
        if (!QDir().mkpath(run->staging))
            co_return InstallError::described(
                QStringLiteral("The staging folder for the Indic model could not be created."));
    }
    auto perFile = runPerFileInstall(run, manifest, manifestData);
    co_return co_await perFile;
}

QCoro::Task<IndicModelInstaller::Outcome>
IndicModelInstaller::runBundleInstall(std::shared_ptr<Run> run, InstalledManifest manifest,
                                      QByteArray manifestData) {
    const BundleInfo bundle = *manifest.bundle;
    // The path comes from the downloaded manifest, so it must resolve to a place inside staging.
    // If it does not, the bundle way fails and the per-file way takes over.
    const std::optional<QString> archive = SafePath::resolveUnder(run->staging, bundle.path);
    if (!archive)
        co_return InstallError::network(QStringLiteral("unsafe bundle path"));
    const QString unpackFolder =
        run->staging + QLatin1Char('/') + IndicInstallFolder::ExtractedName;

    bool present = false;
    // The size test is cheap and spares hashing an archive that cannot match, such as one cut off
    // in the middle of a download. Bundle failures clear staging, so an archive found here
    // normally stems from a run that was cut short.
    if (IndicInstallFolder::hasListedSize(*archive, bundle.bytes)) {
        setState(State::of(State::Kind::verifyingBundle));
        const QString path = *archive;
        // The job gets copies of the path and the token and no pointer to the installer, because
        // it runs on a pool thread and may still be busy when the installer is destroyed.
        const QFuture<std::optional<QByteArray>> hashing =
            OffThread::runOnPool(WorkPools::longJobs(), [path, cancel = run->cancel] {
                return IndicInstallFolder::sha256(path, cancel);
            });
        const std::optional<QByteArray> digest = co_await hashing;
        if (run->cancel.isCancelled())
            co_return std::nullopt;
        // sha256() returns lower-case hex, so the manifest's digest is lowered before the
        // comparison. An unreadable file has no digest and is fetched again.
        present = digest && *digest == bundle.sha256.toLower().toLatin1();
        if (present)
            qCInfo(lcIndicInstaller, "bundle.tar already present + valid, skipping download");
    }
    if (!present) {
        QFile::remove(*archive);
        if (!QDir().mkpath(QFileInfo(*archive).absolutePath()))
            co_return InstallError::described(
                QStringLiteral("The staging folder for the Indic model could not be created."));
        QFile out(*archive);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            co_return InstallError::described(out.errorString());
        qCInfo(lcIndicInstaller, "downloading bundle %s (%lld bytes)", qUtf8Printable(bundle.path),
               static_cast<long long>(bundle.bytes));
        State downloading = State::of(State::Kind::downloadingBundle);
        setState(downloading);
        const qint64 total = bundle.bytes;
        HashedDownload::Progress progress = [this, total](qint64 received) {
            // A total of zero or less would make the fraction meaningless, so no progress is
            // published. Otherwise 50 of 200 bytes give 0.25, and the value is capped at 1.0.
            if (total <= 0)
                return;
            State state = State::of(State::Kind::downloadingBundle);
            state.progress =
                std::min(1.0, static_cast<double>(received) / static_cast<double>(total));
            setState(state);
        };
        const QUrl url = fileUrl(bundle.path);
        auto getting =
            run->get(url, kFileTimeoutMs,
                     HashedDownload::Expected::file(bundle.bytes, bundle.sha256.toLatin1()),
                     writingTo(out), progress);
        const HashedDownload::Result transfer = co_await getting;
        if (run->cancel.isCancelled())
            co_return std::nullopt;
        // Closing writes out what QFile still buffers; the extractor later opens the archive by
        // its path.
        out.close();
        if (auto failed = transferError(transfer, url, false)) {
            QFile::remove(*archive);
            co_return failed;
        }
        downloading.progress = 1.0;
        setState(downloading);
        // The digest was computed while the data arrived, so this stage only compares results and
        // does not read the archive again.
        setState(State::of(State::Kind::verifyingBundle));
        if (auto mismatch = contentError(transfer, bundle)) {
            QFile::remove(*archive);
            co_return mismatch;
        }
    }

    setState(State::of(State::Kind::extractingBundle));
    // Leftovers of an earlier unpacking are removed, so the checks below cannot be satisfied by
    // files that this archive did not contain.
    removeTree(unpackFolder);
    if (!QDir().mkpath(unpackFolder))
        co_return InstallError::described(
            QStringLiteral("The folder for unpacking the Indic model could not be created."));
    const QString archivePath = *archive;
    const QFuture<std::optional<InstallError>> extracting = OffThread::runOnPool(
        WorkPools::longJobs(), [archivePath, unpackFolder, manifest, cancel = run->cancel] {
            return IndicBundleExtractor::extract(archivePath, unpackFolder, manifest, cancel);
        });
    const std::optional<InstallError> extracted = co_await extracting;
    if (run->cancel.isCancelled())
        co_return std::nullopt;
    if (extracted)
        co_return extracted;
    // The archive's digest has already matched, so the unpacked files are checked only for
    // presence and size.
    for (const ManifestFile& file : manifest.files) {
        const QString path = unpackFolder + QLatin1Char('/') + file.path;
        const QFileInfo info(path);
        if (!info.exists())
            co_return InstallError::network(QStringLiteral("extraction missing file: ") +
                                            file.path);
        if (info.size() != file.bytes)
            co_return InstallError::checksumMismatch(file.path, bytesText(file.bytes),
                                                     bytesText(info.size()));
    }
    // The source lies inside staging, so a successful swap deletes the archive along with what is
    // left of the unpack folder.
    if (const auto failed = m_folder.swap(unpackFolder, manifest.topLevelNames(), manifestData))
        co_return InstallError::described(*failed);
    const double seconds = static_cast<double>(run->started.elapsed()) / 1000.0;
    // The time runs from the start of the attempt and so includes the manifest and the unpacking.
    // For example, 104857600 bytes in 20 seconds are logged as 5.00 MB/s, with 1048576 bytes to
    // the MB.
    qCInfo(lcIndicInstaller,
           "install complete (bundle path): %lld files, bundle %lld bytes in %.2fs — %.2f MB/s "
           "effective",
           static_cast<long long>(manifest.files.size()), static_cast<long long>(bundle.bytes),
           seconds, seconds > 0 ? static_cast<double>(bundle.bytes) / seconds / 1048576.0 : 0.0);
    co_return std::nullopt;
}

QCoro::Task<IndicModelInstaller::Outcome>
IndicModelInstaller::runPerFileInstall(std::shared_ptr<Run> run, InstalledManifest manifest,
                                       QByteArray manifestData) {
    m_cumulativeBytes = 0;
    m_totalBundleBytes = manifest.totalBytes;
    m_totalFileCount = static_cast<int>(manifest.files.size());
    // An invalid timer lets the first throttled report of this run through at once.
    m_lastProgressUpdate.invalidate();

    // Resume: staged files with their listed size are kept when their digest still matches;
    // anything else staged under a model file's name is fetched again.
    const QString staging = run->staging;
    const QList<ManifestFile> files = manifest.files;
    const QFuture<QList<bool>> scanning =
        OffThread::runOnPool(WorkPools::longJobs(), [staging, files, cancel = run->cancel] {
            QList<bool> valid;
            for (const ManifestFile& file : files) {
                const QString path = staging + QLatin1Char('/') + file.path;
                bool ok = false;
                if (IndicInstallFolder::hasListedSize(path, file.bytes)) {
                    const std::optional<QByteArray> digest =
                        IndicInstallFolder::sha256(path, cancel);
                    ok = digest && *digest == file.sha256.toLower().toLatin1();
                }
                // One result is stored per file in manifest order, so position i of this list
                // belongs to file i. On cancellation the remaining digests come back empty, and
                // the caller drops the whole list.
                valid.append(ok);
            }
            return valid;
        });
    const QList<bool> valid = co_await scanning;
    if (run->cancel.isCancelled())
        co_return std::nullopt;
    qint64 presentBytes = 0;
    int presentCount = 0;
    run->pending.clear();
    run->next = 0;
    run->firstError.reset();
    // With files of 100, 200 and 300 bytes of which only the second is valid, the byte count
    // starts at 200 and the queue holds indexes 0 and 2. The original index is kept so that
    // progress names the position in the full manifest.
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (valid.at(i)) {
            m_cumulativeBytes += files.at(i).bytes;
            presentBytes += files.at(i).bytes;
            ++presentCount;
        } else {
            run->pending.append({static_cast<int>(i), files.at(i)});
        }
    }
    qCInfo(lcIndicInstaller, "resume scan: %d files already present (%lld bytes), %lld to download",
           presentCount, static_cast<long long>(presentBytes),
           static_cast<long long>(run->pending.size()));
    publishProgress(0, files.isEmpty() ? QString() : files.first().path, 0);

    std::vector<QCoro::Task<>> workers;
    // There are no more workers than files to fetch. If everything is already staged there are
    // none, and the code goes straight to the swap.
    const qsizetype workerCount = std::min<qsizetype>(MaxConcurrentDownloads, run->pending.size());
    // Each worker starts running when it is created, so the downloads overlap. The loop that
    // follows only waits for them in turn, and all must have ended before staging is moved.
    for (qsizetype i = 0; i < workerCount; ++i)
        workers.push_back(downloadWorker(run));
    for (QCoro::Task<>& worker : workers)
        co_await worker;
    if (run->cancel.isCancelled())
        co_return std::nullopt;
    // Staging is kept after a failure, so files that arrived whole can be picked up by the resume
    // scan of a later per-file attempt.
    if (run->firstError)
        co_return run->firstError;

    if (const auto failed = m_folder.swap(staging, manifest.topLevelNames(), manifestData))
        co_return InstallError::described(*failed);
    const double seconds = static_cast<double>(run->started.elapsed()) / 1000.0;
    // The rate counts only bytes fetched in this run: the total less what the scan found already
    // present.
    qCInfo(
        lcIndicInstaller,
        "install complete (per-file path): %lld files, %lld bytes in %.2fs — %.2f MB/s (%d "
        "skipped)",
        static_cast<long long>(files.size()), static_cast<long long>(m_totalBundleBytes), seconds,
        seconds > 0 ? static_cast<double>(m_totalBundleBytes - presentBytes) / seconds / 1048576.0
                    : 0.0,
        presentCount);
    co_return std::nullopt;
}

QCoro::Task<> IndicModelInstaller::downloadWorker(std::shared_ptr<Run> run) {
    // The conditions are read anew before each file, so a failure in one worker keeps the others
    // from taking further entries.
    while (!run->cancel.isCancelled() && !run->firstError && run->next < run->pending.size()) {
        const auto [index, file] = run->pending.at(run->next++);
        auto downloading = downloadAndVerify(run, index, file);
        const Outcome outcome = co_await downloading;
        if (run->cancel.isCancelled())
            co_return;
        // Only the first failure is kept. The other transfers are then aborted, and
        // downloadAndVerify() returns nothing for an aborted one, so the original cause is what
        // gets reported.
        if (outcome && !run->firstError) {
            run->firstError = outcome;
            run->abortActive();
        }
    }
}

QCoro::Task<IndicModelInstaller::Outcome>
IndicModelInstaller::downloadAndVerify(std::shared_ptr<Run> run, int index, ManifestFile file) {
    const std::optional<QString> target = SafePath::resolveUnder(run->staging, file.path);
    if (!target || !QDir().mkpath(QFileInfo(*target).absolutePath()))
        co_return InstallError::described(
            QStringLiteral("The folder for \"%1\" could not be created.").arg(file.path));
    // If a link is staged under this name, which the scan rejects, the link itself is removed
    // instead of being written through.
    QFile::remove(*target);
    QFile out(*target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        co_return InstallError::described(out.errorString());
    const QString path = file.path;
    HashedDownload::Progress progress = [this, index, path](qint64 received) {
        publishThrottled(index, path, received);
    };
    const QUrl url = fileUrl(file.path);
    auto getting = run->get(url, kFileTimeoutMs,
                            HashedDownload::Expected::file(file.bytes, file.sha256.toLatin1()),
                            writingTo(out), progress);
    const HashedDownload::Result transfer = co_await getting;
    // QFile buffers its writes, so a full disk may show up only here, after the sink has accepted
    // all the data. The digest covers the bytes received and not the file, so it would not reveal
    // this.
    const bool flushed = out.flush();
    out.close();
    // Covers both the end of the installer and an abort caused by another worker's failure. The
    // partial file goes, and no error is returned.
    if (run->cancel.isCancelled() || transfer.failure == HashedDownload::Failure::aborted) {
        QFile::remove(*target);
        co_return std::nullopt;
    }
    std::optional<InstallError> failed = transferError(transfer, url, true);
    if (!failed && !flushed)
        failed = InstallError::described(out.errorString());
    if (!failed)
        failed = contentError(transfer, file);
    if (failed) {
        // A damaged or partial file never stays under a model file's name.
        QFile::remove(*target);
        co_return failed;
    }
    // Only whole, checked files are added here. The bytes of a running transfer are passed to
    // publishProgress() separately, so the call below passes 0; otherwise this file would count
    // twice.
    m_cumulativeBytes += file.bytes;
    publishProgress(index, file.path, 0);
    co_return std::nullopt;
}

void IndicModelInstaller::publishThrottled(int index, const QString& filePath,
                                           qint64 bytesIntoCurrentFile) {
    // The timer is shared by all workers, so together they publish at most one throttled report
    // per interval. Reports at the end of a file call publishProgress() directly and are not held
    // back.
    if (m_lastProgressUpdate.isValid() && m_lastProgressUpdate.elapsed() <= kProgressIntervalMs)
        return;
    m_lastProgressUpdate.start();
    publishProgress(index, filePath, bytesIntoCurrentFile);
}

void IndicModelInstaller::publishProgress(int index, const QString& filePath,
                                          qint64 bytesIntoCurrentFile) {
    // Keeps the division below away from a zero total; no progress is published then.
    if (m_totalBundleBytes < 1)
        return;
    State state = State::of(State::Kind::downloading);
    // With 200 bytes finished, 100 into the current file and a total of 600, the progress is 0.5.
    // Of the running transfers only the reporting one is included.
    state.progress = std::min(1.0, static_cast<double>(m_cumulativeBytes + bytesIntoCurrentFile) /
                                       static_cast<double>(m_totalBundleBytes));
    state.file = filePath;
    state.index = index;
    state.count = m_totalFileCount;
    setState(state);
}
