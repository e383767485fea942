/*
 * Reads the length of a file's audio from its container and stream data and sorts failures into a
 * few kinds. The FFmpeg context is closed at one place, so everything needed from it is first
 * copied into plain values, and the verdict is reached from those afterwards.
 */
#include "audio/AudioFileInfo.h"

#include "audio/AudioLimits.h"
#include "audio/FfmpegAllocationCap.h"
#include "audio/FfmpegError.h"
#include "core/CheckedNumber.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

#include <limits>

namespace AudioFileInfo {

const QString outOfRangeDetail =
    QStringLiteral("the file declares a sample rate, channel count or length out of range");

std::optional<double> duration(const QString& path, Failure* failure) {
    auto failed = [&](Problem problem, const QString& detail = {}) -> std::optional<double> {
        if (failure)
            *failure = Failure{problem, detail};
        return std::nullopt;
    };
    auto ffmpegFailed = [&](int code) {
        return failed(Problem::unreadable, ffmpegErrorText(code));
    };

    FfmpegAllocationCap::apply();
    AVFormatContext* format = nullptr;
    int status = avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr);
    if (status < 0)
        return ffmpegFailed(status);
    status = avformat_find_stream_info(format, nullptr);
    // index holds either a stream number or the error of whichever step failed, so both are
    // handled together after the file is closed.
    const int index =
        status < 0 ? status : av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // Stays not-a-number when neither stream nor container states a length, which ends as
    // noDuration rather than as a length of zero.
    double seconds = std::numeric_limits<double>::quiet_NaN();
    bool declaredInRange = true;
    if (index >= 0) {
        const AVStream* stream = format->streams[index];
        declaredInRange = AudioLimits::sampleRateInRange(stream->codecpar->sample_rate) &&
                          AudioLimits::channelsInRange(stream->codecpar->ch_layout.nb_channels);
        // Stream lengths count ticks of the stream's own time base: 441000 ticks of 1/44100 s are
        // 10 seconds. The container's length is in microseconds.
        if (stream->duration != AV_NOPTS_VALUE && stream->duration >= 0)
            seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
        else if (format->duration != AV_NOPTS_VALUE && format->duration >= 0)
            seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
    }
    avformat_close_input(&format);
    if (index == AVERROR_STREAM_NOT_FOUND)
        return failed(Problem::noAudio);
    if (index < 0)
        return ffmpegFailed(index);
    if (!declaredInRange)
        return failed(Problem::outOfRange, outOfRangeDetail);
    const auto checked =
        CheckedNumber::finiteInRange(seconds, 0.0, std::numeric_limits<double>::max());
    if (!checked)
        return failed(Problem::noDuration);
    if (!AudioLimits::secondsInRange(*checked))
        return failed(Problem::outOfRange, outOfRangeDetail);
    return checked;
}

} // namespace AudioFileInfo
