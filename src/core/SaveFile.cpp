/*
 * Writes a file through QSaveFile, with the single-array overload passing its bytes on as a list
 * of one piece. Until commit() succeeds the old file is untouched, so an early return simply drops
 * the temporary one.
 */
#include "core/SaveFile.h"

#include <QSaveFile>

namespace SaveFile {

bool write(const QString& path, const QList<QByteArray>& pieces, QString* why) {
    QSaveFile file(path);
    const auto failed = [&file, why] {
        if (why)
            *why = file.errorString();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed();
    for (const QByteArray& piece : pieces) {
        // A first short write carries no reason; the next one gives it.
        for (qsizetype done = 0; done < piece.size();) {
            // If 6 of 10 bytes go out, the next round offers the remaining 4 from offset 6. An
            // empty piece never enters the loop.
            const qint64 written = file.write(piece.constData() + done, piece.size() - done);
            if (written <= 0)
                return failed();
            done += written;
        }
    }
    return file.commit() || failed();
}

bool write(const QString& path, const QByteArray& bytes, QString* why) {
    return write(path, QList<QByteArray>{bytes}, why);
}

} // namespace SaveFile
