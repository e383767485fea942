#pragma once

#include "audio/AudioPrepError.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// Makes audio ready for upload: compacts imported files and cuts long recordings into chunks.
// Both read the input without changing it and write new files into the temporary folder,
// which belong to the caller from then on. The work runs on a thread of its own
// ("com.murvane.mac.transcode"); the GUI thread only awaits it.
class AudioPreparer {
public:
    struct Chunk {
        QString path;    // "mrv-chunk-<UUID>.m4a" in the temporary folder
        double duration; // seconds, as read back from the written file
    };
    struct Compacted {
        QString path;            // "mrv-prep-<UUID>.m4a"; empty on failure
        bool isTemporary = true; // always: the caller deletes the file
        std::optional<AudioPrepFailure> failure;
    };
    struct Chunked {
        QList<Chunk> chunks; // in time order, 1 to 20; empty on failure
        std::optional<AudioPrepFailure> failure;
    };

    static constexpr int maximumChunks = 20;

    // Re-encodes any audio file FFmpeg reads into 16 kHz mono AAC at 32 kbit/s.
    static QCoro::Task<Compacted> ensureCompact(const QString& path);
    // Cuts the file into ceil(duration / targetDuration) consecutive pieces of equal length,
    // at least 1 and at most 20 (longer pieces then), each re-encoded as its own file. The last
    // piece runs to the end. On failure no chunk file is left behind.
    static QCoro::Task<Chunked> chunkForUpload(const QString& path, double targetDuration);

    // The number of pieces for a duration and a target length (both in seconds, positive).
    static int pieceCount(double duration, double targetDuration);
};
