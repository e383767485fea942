#pragma once

#include "audio/AudioFileProbe.h"

#include <QString>

#include <variant>

// Takes in an audio file the user chose, for the store, in a way that can never wait on it: the
// path must name a regular file once links are resolved (a FIFO, a device, a socket or a folder
// is refused before anything opens it); it is then opened so that the open cannot block, and
// that very file (not the path again) is copied into the private folder of temporary audio,
// where the copy is probed (AudioFileProbe). Blocking work: run it off the GUI thread.
namespace AudioImport {

struct Taken {
    QString copy;   // "mrv-import-<UUID>.<extension>" in TemporaryAudio's folder; the caller's
    double seconds; // the length the probe measured
};
using Outcome = std::variant<Taken, AudioFileProbe::Problem>;

Outcome take(const QString& path);

} // namespace AudioImport
