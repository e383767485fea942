/*
 * Judges a file in steps of rising cost and ends at the first that settles it: a plain file check,
 * the duration AudioFileInfo reports, then a real decode of the opening samples. The separate
 * error types of the two helpers are folded here into the one Problem the caller sees.
 */
#include "audio/AudioFileProbe.h"

#include "audio/AudioFileDecoder.h"
#include "audio/AudioFileInfo.h"

#include <QFileInfo>

namespace AudioFileProbe {

std::variant<double, Problem> check(const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile())
        return Problem::unreadable;
    if (file.size() == 0)
        return Problem::noAudio;
    AudioFileInfo::Failure failure{};
    const std::optional<double> seconds = AudioFileInfo::duration(path, &failure);
    if (!seconds) {
        switch (failure.problem) {
        case AudioFileInfo::Problem::unreadable:
            return Problem::notAudio;
        case AudioFileInfo::Problem::outOfRange:
            return Problem::outOfRange;
        case AudioFileInfo::Problem::noAudio:
        case AudioFileInfo::Problem::noDuration:
            break;
        }
        return Problem::noAudio;
    }
    if (*seconds <= 0)
        return Problem::noAudio;
    // The first block of samples is enough: decoding stops there.
    bool decoded = false;
    const std::optional<AudioFileDecoder::Failure> decoding =
        AudioFileDecoder::decode(path, 16000, [&decoded](const float*, std::size_t count) {
            decoded = count > 0;
            return !decoded;
        });
    // Tested before the decoder's result, so the stop requested by the callback counts as success
    // whatever decode returns for it.
    if (decoded)
        return *seconds;
    // No failure here means the stream ended without delivering a single sample.
    if (!decoding || decoding->error == AudioFileDecoder::Error::noAudioStream)
        return Problem::noAudio;
    return decoding->error == AudioFileDecoder::Error::outOfRange ? Problem::outOfRange
                                                                  : Problem::notAudio;
}

} // namespace AudioFileProbe
