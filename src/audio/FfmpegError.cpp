/*
 * Copies FFmpeg's error text into a QString.
 */
#include "audio/FfmpegError.h"

extern "C" {
#include <libavutil/error.h>
}

QString ffmpegErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // Fills in a generic message even for unknown codes.
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}
