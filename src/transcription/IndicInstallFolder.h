#pragma once

#include "core/CancellationToken.h"
#include "transcription/InstalledManifest.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The Indic model's install folder: "manifest.json" and the model files, "__staging__" during an
// install. A model counts as installed when the stored manifest decodes and every file it lists
// is there with its listed size.
//
// The swap keeps the previous installation until the new one is complete: the old entries are
// moved aside into "__previous__", the new ones moved in and "manifest.json" written last; any
// failure puts the old entries back. A swap cut short by the end of the process is undone (or
// finished) by `recoverInterruptedSwap`.
class IndicInstallFolder {
public:
    static inline const QString ManifestName = QStringLiteral("manifest.json");
    static inline const QString StagingName = QStringLiteral("__staging__");
    static inline const QString ExtractedName = QStringLiteral("__extracted__");
    static inline const QString PreviousName = QStringLiteral("__previous__");

    explicit IndicInstallFolder(QString root);

    [[nodiscard]] const QString& root() const { return m_root; }
    [[nodiscard]] QString stagingFolder() const;

    // The stored manifest; nothing when missing or unreadable (logged). One that does not
    // decode is moved aside to "manifest.json.corrupt-<UTC time>".
    [[nodiscard]] std::optional<InstalledManifest> loadInstalledManifest() const;
    // The stored manifest and every listed file with its listed size; no digest is computed.
    [[nodiscard]] bool checkInstalledOnDisk() const;

    // Replaces the installation by `names` (top-level entries of `source`) and the manifest
    // bytes, then deletes the staging folder. Nothing on success, else why; the previous
    // installation is then back in place.
    [[nodiscard]] std::optional<QString> swap(const QString& source, const QStringList& names,
                                              const QByteArray& manifestData) const;

    // Finishes the clean-up of a swap that completed, or puts the previous installation back
    // when the process ended in the middle of one.
    void recoverInterruptedSwap() const;

    // The file exists with exactly the listed size.
    static bool hasListedSize(const QString& path, qint64 bytes);
    // The SHA-256 of a file as lower-case hex, read in 1 MiB pieces; nothing when unreadable or
    // once cancelled (checked before each piece).
    static std::optional<QByteArray> sha256(const QString& path,
                                            const CancellationToken& cancel = {});

private:
    [[nodiscard]] QString entry(const QString& name) const;
    void restorePrevious(const QStringList& movedIn) const;

    QString m_root;
};
