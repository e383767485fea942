#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

// Writes 16 kHz mono audio as AAC (FFmpeg's native encoder) into an .m4a (MPEG-4) file.
// Samples go in as 32-bit floats in any block size; the writer frames them for the encoder.
// Not thread-safe: one thread writes and finishes.
class AacFileWriter {
public:
    static constexpr int sampleRate = 16000;
    // The bit rate of every file Murvane writes: small enough to upload, ample for speech.
    static constexpr int defaultBitRate = 32000;

    // Creates the file, readable and writable by the user alone (mode 0600; a link in its place
    // is refused), and writes its header. Nothing, with the reason in error, on failure.
    static std::unique_ptr<AacFileWriter> create(const QString& path, QString* error,
                                                 int bitRate = defaultBitRate);
    ~AacFileWriter();
    AacFileWriter(const AacFileWriter&) = delete;
    AacFileWriter& operator=(const AacFileWriter&) = delete;

    // Appends samples. False once encoding or writing failed (see error()); later calls then
    // write nothing.
    bool write(const float* samples, std::size_t count);
    // Encodes what is buffered, writes the trailer and closes the file. Only the first call
    // does anything; the destructor calls it when nobody did.
    bool finish();

    std::int64_t samplesWritten() const { return m_samplesWritten; }
    const QString& error() const { return m_error; }

private:
    AacFileWriter() = default;
    bool encode(const float* samples, int count);
    bool drainPackets();
    bool fail(const QString& what, int code);

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_encoder = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    int m_frameSize = 0;
    std::vector<float> m_pending;
    std::int64_t m_nextPts = 0;
    std::int64_t m_samplesWritten = 0;
    bool m_headerWritten = false;
    bool m_finished = false;
    bool m_failed = false;
    QString m_error;
};
