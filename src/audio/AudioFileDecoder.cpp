/*
 * Turns an audio file into mono float samples by passing packets through demuxer, decoder and
 * resampler, and handing the results to a sink block by block. decode() drives that chain and
 * stops at the first failure or when the sink returns false. At the end of the file it drains the
 * decoder and then the resampler, since both may hold audio back. decodeMono16k() is built on it,
 * with a sink that collects the samples and enforces cancellation and a length limit.
 */
#include "audio/AudioFileDecoder.h"

#include "audio/AudioLimits.h"
#include "audio/FfmpegAllocationCap.h"
#include "audio/FfmpegError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

#include <memory>

namespace {

// FFmpeg's freeing functions take the address of a pointer in order to clear it; the deleters pass
// the address of their own copy.
struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct SwrFreer {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

using Failure = AudioFileDecoder::Failure;
using Error = AudioFileDecoder::Error;

// Resamples decoded frames to mono float and hands them to the sink.
class Converter {
public:
    // The sink is kept by reference and must outlive the converter.
    Converter(SwrContext* swr, int outRate, int inRate, const AudioFileDecoder::Sink& sink)
        : m_swr(swr)
        , m_outRate(outRate)
        , m_inRate(inRate)
        , m_sink(sink) {}

    // frame == nullptr drains what the resampler still holds.
    std::optional<Failure> push(const AVFrame* frame) {
        const int inSamples = frame ? frame->nb_samples : 0;
        // Room for the samples held back from earlier calls plus the new ones, rounded up. With
        // nothing held back, 1024 samples from 44100 Hz to 16000 Hz come to 371.5, so 372.
        // Rounding down could leave output behind in the resampler.
        const int capacity = static_cast<int>(av_rescale_rnd(
            swr_get_delay(m_swr, m_inRate) + inSamples, m_outRate, m_inRate, AV_ROUND_UP));
        // Nothing is held and nothing came in, as can happen in the final drain; this is a
        // success.
        if (capacity <= 0)
            return std::nullopt;
        m_buffer.resize(static_cast<std::size_t>(capacity));
        auto* out = reinterpret_cast<uint8_t*>(m_buffer.data());
        // A null input tells the resampler to flush. It may also produce nothing yet, in which
        // case the sink is not called.
        const int produced = swr_convert(
            m_swr, &out, capacity,
            frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inSamples);
        if (produced < 0)
            return Failure{Error::decodeFailed, ffmpegErrorText(produced)};
        // The sink can only say stop, not why, so each refusal becomes cancelled here.
        if (produced > 0 && !m_sink(m_buffer.data(), static_cast<std::size_t>(produced)))
            return Failure{Error::cancelled, {}};
        return std::nullopt;
    }

private:
    SwrContext* m_swr;
    int m_outRate;
    int m_inRate;
    const AudioFileDecoder::Sink& m_sink;
    std::vector<float> m_buffer;
};

} // namespace

QString AudioFileDecoder::message(Error error) {
    switch (error) {
    case Error::cannotOpen:
        return QStringLiteral("The audio file could not be opened.");
    case Error::noAudioStream:
        return QStringLiteral("The file contains no audio.");
    case Error::unsupportedCodec:
        return QStringLiteral("The file's audio format is not supported.");
    case Error::decodeFailed:
        return QStringLiteral("The audio file could not be decoded.");
    case Error::cancelled:
        return QStringLiteral("Decoding was cancelled.");
    case Error::outOfRange:
        return QStringLiteral(
            "The audio file declares a sample rate, channel count or length out of range.");
    }
    return {};
}

std::optional<Failure> AudioFileDecoder::decode(const QString& path, int sampleRate,
                                                const Sink& sink) {
    FfmpegAllocationCap::apply();
    AVFormatContext* rawFormat = nullptr;
    int status = avformat_open_input(&rawFormat, path.toUtf8().constData(), nullptr, nullptr);
    if (status < 0)
        return Failure{Error::cannotOpen, ffmpegErrorText(status)};
    // Ownership starts only after a successful open; a failed avformat_open_input frees the
    // context itself.
    std::unique_ptr<AVFormatContext, FormatCloser> format(rawFormat);
    status = avformat_find_stream_info(format.get(), nullptr);
    if (status < 0)
        return Failure{Error::cannotOpen, ffmpegErrorText(status)};

    const AVCodec* codec = nullptr;
    // This also looks up a decoder. A file that has audio but no decoder for it gives a different
    // error from one without audio, which keeps noAudioStream and unsupportedCodec apart.
    const int streamIndex =
        av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (streamIndex == AVERROR_STREAM_NOT_FOUND)
        return Failure{Error::noAudioStream, {}};
    if (streamIndex < 0 || !codec)
        return Failure{Error::unsupportedCodec, ffmpegErrorText(streamIndex)};
    const AVStream* stream = format->streams[streamIndex];

    std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
    if (!decoder)
        return Failure{Error::decodeFailed, QStringLiteral("out of memory")};
    status = avcodec_parameters_to_context(decoder.get(), stream->codecpar);
    if (status >= 0)
        status = avcodec_open2(decoder.get(), codec, nullptr);
    if (status < 0)
        return Failure{Error::unsupportedCodec, ffmpegErrorText(status)};
    if (!AudioLimits::sampleRateInRange(decoder->sample_rate) ||
        !AudioLimits::channelsInRange(decoder->ch_layout.nb_channels))
        return Failure{Error::outOfRange, QStringLiteral("%1 Hz, %2 channels")
                                              .arg(decoder->sample_rate)
                                              .arg(decoder->ch_layout.nb_channels)};

    AVChannelLayout inLayout{};
    // Some files give a channel count without saying which channel is which. Mixing down to mono
    // needs positions, so the usual layout for the count is assumed, for example stereo for 2.
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&inLayout, decoder->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&inLayout, &decoder->ch_layout);
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    SwrContext* rawSwr = nullptr;
    status = swr_alloc_set_opts2(&rawSwr, &mono, AV_SAMPLE_FMT_FLT, sampleRate, &inLayout,
                                 decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
    // The resampler has its own copy by now. Releasing this one before the status is tested covers
    // the failure path too.
    av_channel_layout_uninit(&inLayout);
    std::unique_ptr<SwrContext, SwrFreer> swr(rawSwr);
    // The resampler is initialised only if it was allocated; either error ends up in status.
    if (status < 0 || (status = swr_init(swr.get())) < 0)
        return Failure{Error::decodeFailed, ffmpegErrorText(status)};

    Converter converter(swr.get(), sampleRate, decoder->sample_rate, sink);
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame)
        return Failure{Error::decodeFailed, QStringLiteral("out of memory")};

    // Takes every frame that is ready, since one packet can hold several. Emptying the decoder
    // after each packet also keeps it able to accept the next one.
    auto receiveFrames = [&]() -> std::optional<Failure> {
        while (true) {
            const int received = avcodec_receive_frame(decoder.get(), frame.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return std::nullopt;
            if (received < 0)
                return Failure{Error::decodeFailed, ffmpegErrorText(received)};
            auto failure = converter.push(frame.get());
            // Done before the failure is looked at, so the frame is released either way.
            av_frame_unref(frame.get());
            if (failure)
                return failure;
        }
    };

    // Packets of all streams arrive here, video or cover art included. Each one must be
    // unreferenced, even if it is not decoded, or its data would leak.
    while ((status = av_read_frame(format.get(), packet.get())) >= 0) {
        if (packet->stream_index == streamIndex) {
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
            // A damaged packet is skipped, as players do; the rest of the file still counts.
            if (sent < 0 && sent != AVERROR_INVALIDDATA)
                return Failure{Error::decodeFailed, ffmpegErrorText(sent)};
            if (auto failure = receiveFrames())
                return failure;
        } else {
            av_packet_unref(packet.get());
        }
    }
    // The loop ends on any negative status; only end of file means that everything was read.
    if (status != AVERROR_EOF)
        return Failure{Error::decodeFailed, ffmpegErrorText(status)};
    // A null packet starts draining the decoder. Its last frames must go through the resampler
    // before that is flushed in turn, otherwise the end of the audio would be lost.
    avcodec_send_packet(decoder.get(), nullptr);
    if (auto failure = receiveFrames())
        return failure;
    return converter.push(nullptr);
}

AudioFileDecoder::Decoded AudioFileDecoder::decodeMono16k(const QString& path,
                                                          const CancellationToken& cancel) {
    constexpr int rate = 16000;
    // The limit in samples: each second allowed adds 16000.
    constexpr auto limit = static_cast<std::size_t>(AudioLimits::maximumSeconds * rate);
    Decoded decoded;
    bool tooLong = false;
    decoded.failure = decode(path, rate, [&](const float* samples, std::size_t count) {
        if (cancel.isCancelled())
            return false;
        // The samples are counted as they come: a header may understate what the file holds.
        if (decoded.samples.size() + count > limit) {
            // decode() will report this stop as cancelled; the flag lets the real reason replace
            // it afterwards.
            tooLong = true;
            return false;
        }
        decoded.samples.insert(decoded.samples.end(), samples, samples + count);
        return true;
    });
    if (tooLong)
        decoded.failure = Failure{Error::outOfRange, QStringLiteral("more than a day of audio")};
    // A partial result is never handed out: with a failure set, samples is empty.
    if (decoded.failure)
        decoded.samples.clear();
    return decoded;
}
