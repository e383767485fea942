#pragma once

#include "service/APIResult.h"

#include <QList>
#include <QMap>
#include <QString>

class QHttpMultiPart;

// One file part of a form; its bytes are streamed from `path` when the request is sent.
struct MultipartFile {
    QString fieldName;
    QString filename;
    QString mimeType;
    QString path;
};

// The multipart/form-data body of a note upload: the text fields in ascending order of their
// names, then the files in list order, each part "--boundary" CR LF, its headers, an empty
// line, its content and CR LF, closed by "--boundary--" CR LF.
namespace MultipartForm {

// "mrv-boundary-" and a new upper-case UUID.
QByteArray makeBoundary();

// The MIME type of an audio or video file by its extension (any case).
QString mimeType(const QString& fileName);

// The body with every file opened for streaming, or `network` with `readErrorPrefix` and
// the reason when a file cannot be opened. The caller owns the result.
APIResult<QHttpMultiPart*> build(const QByteArray& boundary, const QMap<QString, QString>& fields,
                                 const QList<MultipartFile>& files, const QString& readErrorPrefix);

} // namespace MultipartForm
