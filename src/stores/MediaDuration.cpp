/*
 * Opens a file with FFmpeg, reads its stream information and converts the container's duration to
 * seconds; failing at any step gives nothing.
 */
#include "stores/MediaDuration.h"

#include "core/CheckedNumber.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <limits>

namespace MediaDuration {

std::optional<double> of(const QString& path) {
    AVFormatContext* context = nullptr;
    const QByteArray encoded = path.toUtf8();
    // On failure FFmpeg frees the context itself, so only the path below closes it.
    if (avformat_open_input(&context, encoded.constData(), nullptr, nullptr) < 0)
        return std::nullopt;
    std::optional<double> seconds;
    if (avformat_find_stream_info(context, nullptr) >= 0 && context->duration != AV_NOPTS_VALUE) {
        // AV_TIME_BASE is 1,000,000 units per second: 2,500,000 gives 2.5.
        const double value = static_cast<double>(context->duration) / AV_TIME_BASE;
        seconds = CheckedNumber::finiteInRange(value, std::numeric_limits<double>::min(),
                                               std::numeric_limits<double>::max());
    }
    avformat_close_input(&context);
    return seconds;
}

} // namespace MediaDuration
