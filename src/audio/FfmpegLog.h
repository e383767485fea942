#pragma once

// FFmpeg writes notes and warnings about every file it reads to stderr; the application keeps
// only its errors.
namespace FfmpegLog {
void keepErrorsOnly();
} // namespace FfmpegLog
