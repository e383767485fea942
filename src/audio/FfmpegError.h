#pragma once

#include <QString>

// FFmpeg's description of one of its error codes.
QString ffmpegErrorText(int code);
