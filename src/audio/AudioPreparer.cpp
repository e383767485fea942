/*
 * Re-encodes audio on a worker thread, either into one compact file or into consecutive chunks.
 * Both ways pull the input through AudioFileDecoder, whose callback feeds an AacFileWriter and
 * returns false to stop the decode. A write error is remembered on the callback's side and takes
 * precedence over the decoder's result, which may merely reflect that stop. Output files are
 * removed when a step fails, so a result carries either files or a failure.
 */
#include "audio/AudioPreparer.h"

#include "audio/AacFileWriter.h"
#include "audio/AudioFileDecoder.h"
#include "audio/AudioFileInfo.h"
#include "audio/TemporaryAudio.h"
#include "core/OffThread.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

Q_LOGGING_CATEGORY(lcAudioPreparer, "com.murvane.mac.AudioPreparer")

namespace {

const QString transcodeThreadName = QStringLiteral("com.murvane.mac.transcode");
// Decoder and writer share this rate, so a count of decoded samples is also a position in the
// written audio.
constexpr int rate = AacFileWriter::sampleRate;

// Sorts decoder errors by stage: input that cannot be opened or accepted is a reader failure,
// anything later a transcode failure. The decoder's own detail is preferred, with its general
// message as the fallback.
AudioPrepFailure fromDecoder(const AudioFileDecoder::Failure& failure) {
    const QString detail =
        failure.detail.isEmpty() ? AudioFileDecoder::message(failure.error) : failure.detail;
    switch (failure.error) {
    case AudioFileDecoder::Error::noAudioStream:
        return {AudioPrepError::noAudioTrack, {}};
    case AudioFileDecoder::Error::cannotOpen:
    case AudioFileDecoder::Error::unsupportedCodec:
    case AudioFileDecoder::Error::outOfRange:
        return {AudioPrepError::readerSetupFailed, detail};
    case AudioFileDecoder::Error::decodeFailed:
    case AudioFileDecoder::Error::cancelled:
        break;
    }
    return {AudioPrepError::transcodeFailed, detail};
}

AudioPreparer::Compacted transcodeToCompactM4A(const QString& input) {
    AudioPreparer::Compacted result;
    const QString output = TemporaryAudio::newPath(QStringLiteral("mrv-prep-"));
    std::unique_ptr<AacFileWriter> writer;
    std::optional<AudioPrepFailure> writeFailure;
    const auto decodeFailure =
        AudioFileDecoder::decode(input, rate, [&](const float* samples, std::size_t count) {
            // Created on the first block, so a null writer after decoding means that no samples
            // arrived.
            if (!writer) {
                QString error;
                writer = AacFileWriter::create(output, &error);
                if (!writer) {
                    writeFailure = AudioPrepFailure{AudioPrepError::writerSetupFailed, error};
                    return false;
                }
            }
            if (!writer->write(samples, count)) {
                writeFailure = AudioPrepFailure{AudioPrepError::transcodeFailed, writer->error()};
                return false;
            }
            return true;
        });
    // The order matters: a write failure is the cause of a stopped decode, and finish() may run
    // only when a writer exists and nothing has failed before it.
    if (writeFailure)
        result.failure = writeFailure;
    else if (decodeFailure)
        result.failure = fromDecoder(*decodeFailure);
    else if (!writer)
        result.failure =
            AudioPrepFailure{AudioPrepError::transcodeFailed, QStringLiteral("no audio decoded")};
    else if (!writer->finish())
        result.failure = AudioPrepFailure{AudioPrepError::transcodeFailed, writer->error()};
    // Destroyed before the file is removed or its path handed out, so the writer is done with it
    // by then.
    writer.reset();
    if (result.failure)
        QFile::remove(output);
    else
        result.path = output;
    return result;
}

// Writes consecutive pieces of a decoded stream, each ending at its boundary sample.
class ChunkCutter {
public:
    ChunkCutter(double duration, int pieces)
        : m_pieceLength(duration / pieces)
        , m_pieces(pieces) {}

    bool write(const float* samples, std::size_t count) {
        // A block may cross a boundary. With 100 samples left in the piece and a block of 250, the
        // first pass writes 100 and closes the piece, and the second opens the next piece and
        // writes 150.
        while (count > 0) {
            if (!m_writer && !openNext())
                return false;
            // m_written counts from the start of the whole stream, as pieceEnd() does, and is not
            // reset for a new piece.
            const std::int64_t limit = pieceEnd() - m_written;
            const auto take = static_cast<std::size_t>(
                std::min<std::int64_t>(limit, static_cast<std::int64_t>(count)));
            if (!m_writer->write(samples, take))
                return fail(AudioPrepError::transcodeFailed, m_writer->error());
            m_written += static_cast<std::int64_t>(take);
            samples += take;
            count -= take;
            // Closed as soon as it is full; the next piece is opened only if more samples come, so
            // no empty file trails behind.
            if (m_written == pieceEnd() && !closeCurrent())
                return false;
        }
        return true;
    }

    // Closes the last piece and reads back every piece's length.
    std::optional<QList<AudioPreparer::Chunk>> finish() {
        if (m_failure)
            return std::nullopt;
        // The last piece is normally still open here, because its pieceEnd() is out of reach.
        if (m_writer && !closeCurrent())
            return std::nullopt;
        // Audio shorter than its stated duration yields too few pieces. If 100 s were planned as 4
        // pieces but decoding ends at 60 s, cuts fall at 25 and 50 s, the third piece is closed
        // above, and the message names chunk 3, the first one missing (counted from 0).
        if (m_paths.size() != m_pieces) {
            fail(AudioPrepError::transcodeFailed,
                 QStringLiteral("chunk %1 export failed").arg(m_paths.size()));
            return std::nullopt;
        }
        QList<AudioPreparer::Chunk> chunks;
        for (const QString& path : m_paths) {
            const auto seconds = AudioFileInfo::duration(path);
            if (!seconds || *seconds <= 0.0) {
                fail(AudioPrepError::transcodeFailed,
                     QStringLiteral("chunk %1 export failed").arg(chunks.size()));
                return std::nullopt;
            }
            chunks.append(AudioPreparer::Chunk{path, *seconds});
        }
        return chunks;
    }

    // The first failure is kept, since later ones tend to follow from it.
    void setFailure(const AudioPrepFailure& failure) {
        if (!m_failure)
            m_failure = failure;
    }
    const std::optional<AudioPrepFailure>& failure() const { return m_failure; }

    // Deletes every piece written so far.
    void discard() {
        m_writer.reset();
        for (const QString& path : m_paths)
            QFile::remove(path);
        // Set only for a piece that was begun but not completed: closeCurrent() moves the path to
        // m_paths and clears it on success alone.
        if (!m_currentPath.isEmpty())
            QFile::remove(m_currentPath);
        m_paths.clear();
    }

private:
    // The sample after the current piece; the last piece has no end of its own.
    std::int64_t pieceEnd() const {
        const int index = static_cast<int>(m_paths.size());
        // Samples beyond the stated duration therefore still go into the last piece.
        if (index >= m_pieces - 1)
            return std::numeric_limits<std::int64_t>::max();
        // Computed from the start of the stream, so rounding errors do not add up. At 16 kHz, 100
        // s in 3 pieces gives ends at samples 533333 and 1066667.
        return std::llround((index + 1) * m_pieceLength * rate);
    }

    bool openNext() {
        m_currentPath = TemporaryAudio::newPath(QStringLiteral("mrv-chunk-"));
        QString error;
        m_writer = AacFileWriter::create(m_currentPath, &error);
        if (!m_writer)
            return fail(AudioPrepError::transcodeFailed, error);
        return true;
    }

    bool closeCurrent() {
        // Result, sample count and error text are all read before the writer is destroyed. A piece
        // without samples counts as failed even if it finished well.
        const bool finished = m_writer->finish();
        const bool empty = m_writer->samplesWritten() == 0;
        const QString error = m_writer->error();
        m_writer.reset();
        if (!finished || empty)
            return fail(AudioPrepError::transcodeFailed,
                        finished ? QStringLiteral("chunk %1 export failed").arg(m_paths.size())
                                 : error);
        m_paths.append(m_currentPath);
        m_currentPath.clear();
        return true;
    }

    bool fail(AudioPrepError error, const QString& detail) {
        setFailure(AudioPrepFailure{error, detail});
        return false;
    }

    double m_pieceLength;
    qsizetype m_pieces;
    std::unique_ptr<AacFileWriter> m_writer;
    QString m_currentPath;
    QStringList m_paths;
    std::int64_t m_written = 0;
    std::optional<AudioPrepFailure> m_failure;
};

AudioPreparer::Chunked cut(const QString& input, double targetDuration) {
    AudioPreparer::Chunked result;
    AudioFileInfo::Failure probe;
    const auto duration = AudioFileInfo::duration(input, &probe);
    if (!duration || *duration <= 0.0) {
        // A length that was read but is not positive is reported like a missing one; probe is
        // consulted only when there is no length at all.
        if (duration || probe.problem == AudioFileInfo::Problem::noDuration)
            result.failure = AudioPrepFailure{AudioPrepError::transcodeFailed,
                                              QStringLiteral("zero or invalid duration")};
        else if (probe.problem == AudioFileInfo::Problem::noAudio)
            result.failure = AudioPrepFailure{AudioPrepError::noAudioTrack, {}};
        else
            result.failure = AudioPrepFailure{AudioPrepError::readerSetupFailed, probe.detail};
        return result;
    }
    const int pieces = AudioPreparer::pieceCount(*duration, targetDuration);
    ChunkCutter cutter(*duration, pieces);
    const auto decodeFailure =
        AudioFileDecoder::decode(input, rate, [&](const float* samples, std::size_t count) {
            return cutter.write(samples, count);
        });
    // Must come before finish(), which then refuses. The last piece has no fixed end, so a decode
    // that broke off inside it would otherwise pass as a complete set of chunks.
    if (decodeFailure && !cutter.failure())
        cutter.setFailure(fromDecoder(*decodeFailure));
    if (auto chunks = cutter.finish()) {
        result.chunks = *chunks;
        qCInfo(lcAudioPreparer, "chunkForUpload: %s (%llds) → %d chunks",
               qUtf8Printable(QFileInfo(input).fileName()),
               static_cast<long long>(std::trunc(*duration)), pieces);
        return result;
    }
    cutter.discard();
    result.failure = cutter.failure();
    return result;
}

} // namespace

// For example, 3700 s at a target of 600 s gives 6.17, hence 7 pieces; 15000 s gives 25, which is
// held to 20 pieces of 750 s each.
int AudioPreparer::pieceCount(double duration, double targetDuration) {
    const double pieces = std::ceil(duration / targetDuration);
    // Written as a negation so that NaN, as from 0 / 0, also gives 1.
    if (!(pieces >= 1.0))
        return 1;
    // Compared while still a double, because converting a huge or infinite quotient to int would
    // be undefined.
    return pieces > maximumChunks ? maximumChunks : static_cast<int>(pieces);
}

QCoro::Task<AudioPreparer::Compacted> AudioPreparer::ensureCompact(const QString& path) {
    const QFileInfo input(path);
    qCInfo(lcAudioPreparer, "ensureCompact: transcoding %s (%lld bytes, .%s)",
           qUtf8Printable(input.fileName()), static_cast<long long>(input.size()),
           qUtf8Printable(input.suffix().toLower()));
    // The lambda owns a copy of the path: the parameter is a reference, and the caller's string
    // may be gone while the thread runs.
    auto transcoding = OffThread::runOnNewThread(transcodeThreadName,
                                                 [path] { return transcodeToCompactM4A(path); });
    const Compacted result = co_await transcoding;
    if (!result.failure)
        qCInfo(lcAudioPreparer, "ensureCompact: transcoded to %lld bytes",
               static_cast<long long>(QFileInfo(result.path).size()));
    co_return result;
}

QCoro::Task<AudioPreparer::Chunked> AudioPreparer::chunkForUpload(const QString& path,
                                                                  double targetDuration) {
    auto cutting = OffThread::runOnNewThread(
        transcodeThreadName, [path, targetDuration] { return cut(path, targetDuration); });
    const Chunked result = co_await cutting;
    co_return result;
}
