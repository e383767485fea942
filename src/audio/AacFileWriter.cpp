/*
 * Encodes blocks of float samples to AAC and muxes them into an MPEG-4 file. create() sets up the
 * file, encoder and stream in the order FFmpeg needs; write() cuts the input into encoder frames,
 * encode() sends each one and drainPackets() moves the finished packets to the file. finish()
 * flushes what is left and closes. The first failure is remembered in m_failed and m_error, and it
 * stops further encoding.
 */
#include "audio/AacFileWriter.h"

#include "audio/FfmpegAllocationCap.h"
#include "audio/FfmpegError.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Speech is private: the file exists with mode 0600 before FFmpeg opens it (which keeps the
// mode of a file that is there), whatever the umask.
bool createPrivately(const QByteArray& path, QString* error) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    // The mode given to open() applies only to a new file and is narrowed by the umask; fchmod
    // also corrects a file that already existed. The error text is taken before close(), which
    // could change errno.
    if (fd < 0 || ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

} // namespace

std::unique_ptr<AacFileWriter> AacFileWriter::create(const QString& path, QString* error,
                                                     int bitRate) {
    FfmpegAllocationCap::apply();
    std::unique_ptr<AacFileWriter> writer(new AacFileWriter);
    // Returning null also destroys the writer, whose destructor frees whatever had been set up by
    // then.
    auto failed = [&](const QString& reason) {
        if (error)
            *error = reason;
        return nullptr;
    };

    const QByteArray file = path.toUtf8();
    QString createError;
    if (!createPrivately(QFile::encodeName(path), &createError))
        return failed(createError);
    int status = avformat_alloc_output_context2(&writer->m_format, nullptr, "ipod", file.data());
    if (status < 0 || !writer->m_format)
        return failed(ffmpegErrorText(status));

    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (!codec)
        return failed(QStringLiteral("no AAC encoder"));
    writer->m_encoder = avcodec_alloc_context3(codec);
    writer->m_frame = av_frame_alloc();
    writer->m_packet = av_packet_alloc();
    if (!writer->m_encoder || !writer->m_frame || !writer->m_packet)
        return failed(QStringLiteral("out of memory"));

    AVCodecContext* encoder = writer->m_encoder;
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->sample_rate = sampleRate;
    encoder->bit_rate = bitRate;
    // One tick is one sample, so timestamps are plain sample counts.
    encoder->time_base = AVRational{1, sampleRate};
    av_channel_layout_default(&encoder->ch_layout, 1);
    // Must be set before the encoder is opened: it then puts its configuration in the context,
    // from where it reaches the file header, and not in the packets.
    if (writer->m_format->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    status = avcodec_open2(encoder, codec, nullptr);
    if (status < 0)
        return failed(ffmpegErrorText(status));
    // FFmpeg reports 0 for an encoder without a fixed frame size.
    writer->m_frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    AVFrame* frame = writer->m_frame;
    frame->nb_samples = writer->m_frameSize;
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = sampleRate;
    av_channel_layout_default(&frame->ch_layout, 1);
    status = av_frame_get_buffer(frame, 0);
    if (status < 0)
        return failed(ffmpegErrorText(status));

    AVStream* stream = avformat_new_stream(writer->m_format, nullptr);
    if (!stream)
        return failed(QStringLiteral("out of memory"));
    stream->time_base = encoder->time_base;
    // Copied only after the encoder is open, since opening it fills in the configuration data the
    // header needs.
    status = avcodec_parameters_from_context(stream->codecpar, encoder);
    if (status < 0)
        return failed(ffmpegErrorText(status));

    status = avio_open(&writer->m_format->pb, file.data(), AVIO_FLAG_WRITE);
    if (status < 0)
        return failed(ffmpegErrorText(status));
    status = avformat_write_header(writer->m_format, nullptr);
    if (status < 0)
        return failed(ffmpegErrorText(status));
    // From here on the file needs a trailer; av_write_trailer may only be called after the header
    // was written.
    writer->m_headerWritten = true;
    writer->m_pending.reserve(static_cast<std::size_t>(writer->m_frameSize));
    return writer;
}

// Handles a writer at any stage of setup. After finish() the output handle is already null, so it
// is closed here only when the header could not be written.
AacFileWriter::~AacFileWriter() {
    if (m_headerWritten)
        finish();
    if (m_format && m_format->pb)
        avio_closep(&m_format->pb);
    avformat_free_context(m_format);
    avcodec_free_context(&m_encoder);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
}

bool AacFileWriter::fail(const QString& what, int code) {
    m_failed = true;
    m_error = what + QStringLiteral(": ") + ffmpegErrorText(code);
    return false;
}

bool AacFileWriter::write(const float* samples, std::size_t count) {
    if (m_failed || m_finished)
        return false;
    const auto frameSize = static_cast<std::size_t>(m_frameSize);
    while (count > 0) {
        // With nothing buffered, whole frames are encoded straight from the caller's memory. With
        // frames of 1024, a block of 3000 gives two frames and leaves 952 pending; a following
        // block of 100 adds 72 to complete a frame and leaves 28.
        if (m_pending.empty() && count >= frameSize) {
            if (!encode(samples, m_frameSize))
                return false;
            samples += frameSize;
            count -= frameSize;
            continue;
        }
        const std::size_t take = std::min(count, frameSize - m_pending.size());
        m_pending.insert(m_pending.end(), samples, samples + take);
        samples += take;
        count -= take;
        if (m_pending.size() == frameSize) {
            if (!encode(m_pending.data(), m_frameSize))
                return false;
            m_pending.clear();
        }
    }
    return true;
}

// count must not exceed m_frameSize, the size of the frame's buffer. Only the last frame, sent by
// finish(), may be shorter.
bool AacFileWriter::encode(const float* samples, int count) {
    // The encoder may still reference the previous frame's buffer.
    int status = av_frame_make_writable(m_frame);
    if (status < 0)
        return fail(QStringLiteral("frame"), status);
    std::memcpy(m_frame->data[0], samples, static_cast<std::size_t>(count) * sizeof(float));
    m_frame->nb_samples = count;
    m_frame->pts = m_nextPts;
    m_nextPts += count;
    status = avcodec_send_frame(m_encoder, m_frame);
    if (status < 0)
        return fail(QStringLiteral("encode"), status);
    // Counts samples the encoder accepted; those still pending are not included until finish().
    m_samplesWritten += count;
    return drainPackets();
}

// The encoder works with a delay, so one frame may yield no packet or several. Wanting more input
// (EAGAIN) and being fully flushed (EOF) are both normal ends.
bool AacFileWriter::drainPackets() {
    AVStream* stream = m_format->streams[0];
    while (true) {
        const int status = avcodec_receive_packet(m_encoder, m_packet);
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            return true;
        if (status < 0)
            return fail(QStringLiteral("encode"), status);
        // Writing the header may have changed the stream's time base, so the encoder's sample
        // counts are converted to it.
        av_packet_rescale_ts(m_packet, m_encoder->time_base, stream->time_base);
        m_packet->stream_index = stream->index;
        const int written = av_interleaved_write_frame(m_format, m_packet);
        if (written < 0)
            return fail(QStringLiteral("write"), written);
    }
}

bool AacFileWriter::finish() {
    if (m_finished)
        return !m_failed;
    // Set first, so that a second call, or the destructor, only gets the result.
    m_finished = true;
    if (!m_failed && !m_pending.empty())
        encode(m_pending.data(), static_cast<int>(m_pending.size()));
    m_pending.clear();
    if (!m_failed) {
        // A null frame puts the encoder into draining, which releases the packets it held back.
        const int status = avcodec_send_frame(m_encoder, nullptr);
        if (status < 0)
            fail(QStringLiteral("encode"), status);
        else
            drainPackets();
    }
    // The trailer is written even after a failure, so what was encoded stays playable.
    const int trailer = av_write_trailer(m_format);
    if (trailer < 0 && !m_failed)
        fail(QStringLiteral("trailer"), trailer);
    // Buffered bytes may reach the disk only now, so a failing close counts as a failed file. An
    // earlier error is kept, as it is nearer the cause.
    const int closed = avio_closep(&m_format->pb);
    if (closed < 0 && !m_failed)
        fail(QStringLiteral("close"), closed);
    return !m_failed;
}
