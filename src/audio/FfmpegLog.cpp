/*
 * Sets libavutil's process-wide log level, which silences warnings and below.
 */
#include "audio/FfmpegLog.h"

extern "C" {
#include <libavutil/log.h>
}

namespace FfmpegLog {
void keepErrorsOnly() {
    av_log_set_level(AV_LOG_ERROR);
}
} // namespace FfmpegLog
