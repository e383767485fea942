#pragma once

#include "transcription/WhisperModelSource.h"

#include <QNetworkAccessManager>
#include <QUrl>

#include <functional>
#include <optional>

// Fetches ggml model files from the model hub ("<hub>/<file name>", redirects followed). The file
// streams into "<file>.part" while its SHA-256 is computed, and is renamed into place only when
// its size and digest match the pinned ones; a failed download leaves nothing behind. A file
// already complete on disk (size and ggml magic) is not fetched again. Runs on the GUI thread;
// one download per file at a time (the engine serialises loads).
class WhisperModelDownloader : public WhisperModelSource {
public:
    enum class Error {
        noModelsFolder,
        cannotWriteFile,
        network,
        httpStatus,
        sizeMismatch,
        checksumMismatch,
    };
    static QString message(Error error, const QString& detail);

    using FileTable = std::function<WhisperModelFile(WhisperKitModel)>;

    // Fetches from this build's hub (BuildConfig::whisperHub) and installs the catalogue's files
    // into the user's models folder.
    WhisperModelDownloader();
    // Installs the given table's files into modelsFolder.
    WhisperModelDownloader(const QUrl& hub, const QString& modelsFolder, FileTable files);

    QCoro::Task<Fetched> fetch(WhisperKitModel model, Progress progress) override;

private:
    [[nodiscard]] std::optional<QString> modelsFolder() const;

    QUrl m_hub;
    QString m_modelsFolder; // empty: the catalogue's folder
    FileTable m_files;
    QNetworkAccessManager m_network;
};
