#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Temporary audio: dictations while they are recorded ("mrv-<UUID>.m4a"), copies of imported
// files ("mrv-import-"), compacted files ("mrv-prep-") and chunks ("mrv-chunk-") for upload.
// Speech is private: they live in "tmp" below the data folder, a folder of the user's own with
// mode 0700, never in the shared temporary folder, and each file is created with mode 0600.
// Being beside the recordings folder, a finished dictation moves into the store by a rename.
namespace TemporaryAudio {

// The folder, created private when missing; nothing when it cannot be made.
std::optional<QString> folder();

// A new path in the folder: the prefix, an upper-case UUID, "." and the extension. The folder
// is created; when it cannot be, the path lies in a folder that does not exist, so that writing
// it fails rather than landing somewhere shared.
QString newPath(const QString& prefix, const QString& extension = QStringLiteral("m4a"));

// What earlier runs left in the folder, looked at once at start, before anything records.
// Finished dictations (a "mrv-<UUID>.m4a" that reads as audio of some length: the process ended
// after the file was closed and before it was stored) are what the user said: their paths are
// returned, to be stored. Everything else is removed: a dictation cut off while it was written
// has no index and cannot be played, and compacted files, chunks and import copies are copies
// of audio that is still in the store or where the user keeps it.
QStringList sweepLeftovers();

} // namespace TemporaryAudio
