#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Writes a whole file atomically (a temporary file beside it, renamed into place) and tells the
// truth when it cannot. QSaveFile alone buffers small writes, meets a full disk only when
// commit() flushes them, and then commits the cut-off file as if it were whole; here every write
// goes straight to the system and is repeated until all of it is out or the system says why.
namespace SaveFile {

// The pieces, written one after another. False, with the previous file intact and the system's
// reason ("No space left on device") in `why` when given, when the file cannot be written.
bool write(const QString& path, const QList<QByteArray>& pieces, QString* why = nullptr);
bool write(const QString& path, const QByteArray& bytes, QString* why = nullptr);

} // namespace SaveFile
