/*
 * Turns the manifest JSON into an InstalledManifest or into one sentence saying why it is refused.
 * decode() walks the document with a ManifestReader, whose methods note a problem and still return
 * a value, so reading needs no check after every member. Only the first problem is kept, and
 * decode() looks for it before handing out the manifest, so a partly read one never reaches the
 * caller.
 */
#include "transcription/InstalledManifest.h"

#include "core/SafePath.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>

namespace {

// Sizes above this are refused (no model file comes near it).
constexpr double kMaxBytes = 1e15;

// Entries of the install folder the installer keeps for itself.
bool isReserved(const QString& path) {
    // Only the first path component counts: "__x/a.bin" is reserved and "a/__x" is not. Likewise
    // "manifest.json" is reserved at the top level alone, not as "a/manifest.json".
    const QString top = path.section(QLatin1Char('/'), 0, 0);
    return path == QLatin1String("manifest.json") || top.startsWith(QLatin1String("__"));
}

// Use one reader per document, since error is never cleared; values returned after a failure are
// mere placeholders.
class ManifestReader {
public:
    std::optional<QString> error;

    QString string(const QJsonObject& object, const char* name, const QString& where) {
        const QJsonValue value = object.value(QLatin1String(name));
        if (!value.isString())
            fail(where, name, value.isUndefined() ? "is missing" : "is not a string");
        return value.toString();
    }

    std::optional<QString> optionalString(const QJsonObject& object, const char* name,
                                          const QString& where) {
        // JSON null counts as absent here, whereas string() refuses it as not a string.
        const QJsonValue value = object.value(QLatin1String(name));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isString())
            fail(where, name, "is not a string");
        return value.toString();
    }

    qint64 size(const QJsonObject& object, const char* name, const QString& where) {
        const QJsonValue value = object.value(QLatin1String(name));
        // The default of -1 makes a non-number fail the range check too. 12.5 is refused, 12.0
        // accepted. The upper limit of 1e15 lies below 2^53 (about 9e15), so a double holds each
        // accepted size exactly and the cast cannot overflow.
        const double number = value.toDouble(-1);
        if (!value.isDouble() || !std::isfinite(number) || number < 0 || number > kMaxBytes ||
            std::floor(number) != number) {
            fail(where, name, value.isUndefined() ? "is missing" : "is not a whole size");
            return 0;
        }
        return static_cast<qint64>(number);
    }

    ManifestFile file(const QJsonValue& value, const QString& where) {
        if (!value.isObject()) {
            fail(where, "", "is not an object");
            return {};
        }
        const QJsonObject object = value.toObject();
        // Braces evaluate their items from left to right, so a bad path is reported before a bad
        // size or digest.
        ManifestFile file{string(object, "path", where), size(object, "bytes", where),
                          string(object, "sha256", where)};
        // The bundle entry passes through here as well, so its path obeys the same rules as a
        // model file's.
        if (!error && (!SafePath::isPlainRelativePath(file.path) || isReserved(file.path)))
            fail(where, "path", "is not a safe relative path");
        return file;
    }

    void fail(const QString& where, const char* name, const char* problem) {
        // Later problems may only follow from the first, such as a missing path that reads as
        // empty text.
        if (error)
            return;
        QString subject = where;
        // An empty name blames the whole entry. With where "file 2" and name "path" the subject
        // is: file 2 member "path". For a top-level member, where is empty and no leading space is
        // added.
        if (*name)
            subject += (subject.isEmpty() ? QString() : QStringLiteral(" ")) +
                       QStringLiteral("member \"%1\"").arg(QLatin1String(name));
        error = QStringLiteral("The model manifest could not be read: %1 %2.")
                    .arg(subject, QLatin1String(problem));
    }
};

} // namespace

std::variant<InstalledManifest, QString> InstalledManifest::decode(const QByteArray& json) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return QStringLiteral("The model manifest could not be read: it is not a JSON object.");
    const QJsonObject root = document.object();
    ManifestReader reader;
    InstalledManifest manifest;
    const QString top;
    manifest.modelId = reader.string(root, "model_id", top);
    manifest.version = reader.string(root, "version", top);
    manifest.license = reader.optionalString(root, "license", top);
    manifest.attribution = reader.optionalString(root, "attribution", top);
    manifest.homepage = reader.optionalString(root, "homepage", top);
    manifest.totalBytes = reader.size(root, "total_bytes", top);
    const QJsonValue files = root.value(QLatin1String("files"));
    if (!files.isArray())
        reader.fail(top, "files", files.isUndefined() ? "is missing" : "is not an array");
    QSet<QString> seen;
    // A value that is not an array gives an empty list here. An empty array in the document is
    // accepted.
    const QJsonArray list = files.toArray();
    for (qsizetype i = 0; i < list.size() && !reader.error; ++i) {
        const ManifestFile file = reader.file(list.at(i), QStringLiteral("file %1").arg(i + 1));
        // Two entries with one path would claim the same place in the install folder. The
        // comparison is exact, including letter case.
        if (!reader.error && seen.contains(file.path))
            reader.fail(QStringLiteral("file %1").arg(i + 1), "path", "is listed twice");
        seen.insert(file.path);
        manifest.files.append(file);
    }
    const QJsonValue bundle = root.value(QLatin1String("bundle"));
    // A bundle of null is treated like a missing one: manifest.bundle stays unset.
    if (!reader.error && !bundle.isUndefined() && !bundle.isNull())
        manifest.bundle = reader.file(bundle, QStringLiteral("bundle"));
    if (reader.error)
        return *reader.error;
    return manifest;
}

QList<QString> InstalledManifest::topLevelNames() const {
    QList<QString> names;
    for (const ManifestFile& file : files) {
        // Paths "a/x", "a/y" and "b" give "a" and "b".
        const QString top = file.path.section(QLatin1Char('/'), 0, 0);
        if (!names.contains(top))
            names.append(top);
    }
    return names;
}
