/*
 * Turns text fields and files on disk into a Qt multipart body. build() opens the files while it
 * assembles the parts but leaves their content to be read during sending, so the files must stay
 * in place until then. The caller makes the boundary first, because the same value has to go into
 * the request's Content-Type header.
 */
#include "service/MultipartForm.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QUuid>

namespace MultipartForm {

namespace {

// Quotes, CR and LF in a name would end the header early; they are sent percent-encoded as
// browsers do, every other character as it is.
QByteArray quotedParameter(const QString& value) {
    QByteArray bytes = value.toUtf8();
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + bytes + '"';
}

} // namespace

// The random UUID makes it practically impossible for the boundary to occur inside a file's
// content, where it would end the part early.
QByteArray makeBoundary() {
    return "mrv-boundary-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper();
}

QString mimeType(const QString& fileName) {
    // suffix() takes what follows the last dot: "talk.v2.M4A" gives "m4a". A name without an
    // extension falls through to the generic type at the end.
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (extension == QLatin1String("m4a") || extension == QLatin1String("aac"))
        return QStringLiteral("audio/mp4");
    if (extension == QLatin1String("wav"))
        return QStringLiteral("audio/wav");
    if (extension == QLatin1String("mp3"))
        return QStringLiteral("audio/mpeg");
    if (extension == QLatin1String("flac"))
        return QStringLiteral("audio/flac");
    if (extension == QLatin1String("ogg") || extension == QLatin1String("oga"))
        return QStringLiteral("audio/ogg");
    if (extension == QLatin1String("mp4"))
        return QStringLiteral("video/mp4");
    if (extension == QLatin1String("mov"))
        return QStringLiteral("video/quicktime");
    return QStringLiteral("application/octet-stream");
}

APIResult<QHttpMultiPart*> build(const QByteArray& boundary, const QMap<QString, QString>& fields,
                                 const QList<MultipartFile>& files,
                                 const QString& readErrorPrefix) {
    auto multiPart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    multiPart->setBoundary(boundary);
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=" + quotedParameter(it.key()));
        part.setBody(it.value().toUtf8());
        multiPart->append(part);
    }
    for (const MultipartFile& file : files) {
        auto device = std::make_unique<QFile>(file.path);
        // Returning here destroys the unfinished form and, as its children, the files opened for
        // earlier parts.
        if (!device->open(QIODevice::ReadOnly))
            return MRVAPIError::network(readErrorPrefix + device->errorString());
        QHttpPart part;
        part.setRawHeader("Content-Disposition",
                          "form-data; name=" + quotedParameter(file.fieldName) +
                              "; filename=" + quotedParameter(file.filename));
        part.setRawHeader("Content-Type", file.mimeType.toUtf8());
        part.setBodyDevice(device.get());
        // setBodyDevice() does not take ownership. As a child of the form the file stays open
        // while the form is read and is closed when the form is deleted.
        device.release()->setParent(multiPart.get());
        multiPart->append(part);
    }
    return multiPart.release();
}

} // namespace MultipartForm
