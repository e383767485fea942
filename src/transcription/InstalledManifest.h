#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

// One model file of the Indic manifest ("path", "bytes", "sha256"); also the bundle's shape.
struct ManifestFile {
    QString path; // plain relative path below the install folder and the source's base URL
    qint64 bytes = 0;
    QString sha256; // hexadecimal, compared without regard to letter case

    bool operator==(const ManifestFile&) const = default;
};

using BundleInfo = ManifestFile;

// The Indic model's "manifest.json": which files make up the model and, optionally, one tar
// archive holding all of them. Stored byte for byte in the install folder as the record of an
// installation.
struct InstalledManifest {
    QString modelId;
    QString version;
    std::optional<QString> license;
    std::optional<QString> attribution;
    std::optional<QString> homepage;
    qint64 totalBytes = 0;
    QList<ManifestFile> files;
    std::optional<BundleInfo> bundle;

    bool operator==(const InstalledManifest&) const = default;

    // The manifest, or why the document is refused: not JSON, a required member missing or of
    // the wrong type, a size out of range, or a path that is not a plain relative path or that
    // names the installer's own entries.
    static std::variant<InstalledManifest, QString> decode(const QByteArray& json);

    // The top-level names the model files occupy, in manifest order, each once.
    [[nodiscard]] QList<QString> topLevelNames() const;
};
