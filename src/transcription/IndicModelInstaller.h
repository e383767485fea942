#pragma once

#include "core/CancellationToken.h"
#include "transcription/IndicInstallFolder.h"
#include "transcription/InstallError.h"
#include "transcription/InstalledManifest.h"

#include <QElapsedTimer>
#include <QObject>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// Downloads, verifies and installs the on-device Indic model
// ("ai4bharat-indic-conformer-600m-multilingual") from the model source: "manifest.json", then
// either the tar bundle it names (checked by SHA-256, unpacked with the safety rules of
// IndicBundleExtractor) or, when there is none or it fails, every file by itself, six at a
// time, each hashed while it streams. Staged files of an interrupted per-file install are
// re-hashed and kept when they match. Hashing of files on disk and unpacking run off the GUI
// thread. The previous installation stays usable until the new one is complete.
class IndicModelInstaller : public QObject {
    Q_OBJECT
public:
    struct State {
        enum class Kind {
            downloadingBundle,
            downloading,
            verifying,
            failed,
            notInstalled,
            downloadingManifest,
            verifyingBundle,
            extractingBundle,
            ready,
        };
        Kind kind = Kind::notInstalled;
        double progress = 0.0; // downloadingBundle, downloading: 0 to 1
        QString file;          // downloading, verifying: the manifest path
        int index = 0;         // downloading: 0-based position in the manifest
        int count = 0;         // downloading: number of files in the manifest
        QString message;       // failed: the user-facing text

        static State of(Kind kind) {
            State state;
            state.kind = kind;
            return state;
        }
        bool operator==(const State&) const = default;
    };

    static constexpr int MaxConcurrentDownloads = 6;
    static inline const QString ModelFolderName =
        QStringLiteral("ai4bharat-indic-conformer-600m-multilingual");

    // The build's model source: BuildConfig::indicSource with
    // "/ai4bharat-indic-conformer-600m-multilingual/v1" appended.
    static QUrl defaultBaseURL();
    // "~/.local/share/MRV Mac App/models/ai4bharat-indic-conformer-600m-multilingual"; nothing
    // when the data folder cannot be had.
    static std::optional<QString> defaultInstallRoot();

    // The application's installer, made on first use.
    static IndicModelInstaller& shared();

    // An empty installRoot means the data folder could not be had: every install fails.
    IndicModelInstaller(QUrl baseURL, QString installRoot, QObject* parent = nullptr);
    ~IndicModelInstaller() override;

    [[nodiscard]] const State& state() const { return m_state; }
    [[nodiscard]] const QString& installRoot() const { return m_folder.root(); }

    // Starts an install unless one runs or the model is ready; returns at once.
    void install();
    // True while an install runs.
    [[nodiscard]] bool isRunning() const { return m_run != nullptr; }

    // `state` is ready, or the folder checks out.
    [[nodiscard]] bool isInstalled() const;
    [[nodiscard]] bool checkInstalledOnDisk() const;
    [[nodiscard]] std::optional<InstalledManifest> loadInstalledManifest() const;

signals:
    void stateChanged();

private:
    struct Run;
    using Outcome = std::optional<InstallError>;

    void setState(const State& state);
    QCoro::Task<> runInstall(std::shared_ptr<Run> run);
    QCoro::Task<Outcome> runInstallSteps(std::shared_ptr<Run> run);
    QCoro::Task<Outcome> runBundleInstall(std::shared_ptr<Run> run, InstalledManifest manifest,
                                          QByteArray manifestData);
    QCoro::Task<Outcome> runPerFileInstall(std::shared_ptr<Run> run, InstalledManifest manifest,
                                           QByteArray manifestData);
    QCoro::Task<> downloadWorker(std::shared_ptr<Run> run);
    QCoro::Task<Outcome> downloadAndVerify(std::shared_ptr<Run> run, int index, ManifestFile file);
    void publishProgress(int index, const QString& filePath, qint64 bytesIntoCurrentFile);
    void publishThrottled(int index, const QString& filePath, qint64 bytesIntoCurrentFile);
    [[nodiscard]] QUrl fileUrl(const QString& relativePath) const;

    QUrl m_baseURL;
    IndicInstallFolder m_folder;
    State m_state;
    std::shared_ptr<Run> m_run; // the running install

    // Per-file bookkeeping of the running install.
    qint64 m_cumulativeBytes = 0;
    qint64 m_totalBundleBytes = 0;
    int m_totalFileCount = 0;
    QElapsedTimer m_lastProgressUpdate;
};
