#pragma once

#include "core/CancellationToken.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// Decodes the audio of any file FFmpeg reads (wav, mp3, m4a, flac, ogg, ...) to mono 32-bit
// float samples at a chosen rate, streaming, so long files never sit in memory whole.
class AudioFileDecoder {
public:
    enum class Error {
        cannotOpen,
        noAudioStream,
        unsupportedCodec,
        decodeFailed,
        cancelled,
        outOfRange, // a rate or channel count (AudioLimits) or more audio than a day
    };
    static QString message(Error error);

    // Receives consecutive blocks of samples; returns false to stop decoding (cancelled).
    using Sink = std::function<bool(const float* samples, std::size_t count)>;

    struct Failure {
        Error error;
        QString detail; // FFmpeg's description, when there is one
    };

    // Streams the first audio stream of the file to the sink. Nothing on success. The rate and
    // channels the stream declares are checked (AudioLimits) before the resampler is built.
    // Opens the path as it is: only for files of the application's own or ones already checked
    // to be regular files (AudioImport).
    static std::optional<Failure> decode(const QString& path, int sampleRate, const Sink& sink);

    struct Decoded {
        std::vector<float> samples;
        std::optional<Failure> failure;
    };

    // The whole file as 16 kHz mono samples (what the speech recognisers take); at most
    // AudioLimits::maximumSeconds of them, whatever the header says (outOfRange beyond).
    static Decoded decodeMono16k(const QString& path, const CancellationToken& cancel = {});
};
