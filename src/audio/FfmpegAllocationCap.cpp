/*
 * Passes the cap to libavutil once per process, however many threads call apply().
 */
#include "audio/FfmpegAllocationCap.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <mutex>

namespace FfmpegAllocationCap {

void apply() {
    static std::once_flag once;
    std::call_once(once, [] { av_max_alloc(maximumBytes); });
}

} // namespace FfmpegAllocationCap
