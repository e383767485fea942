#include "audio/AudioFileProbe.h"

#include "audio/AudioFileDecoder.h"
#include "audio/AudioFileInfo.h"

#include <QFile>
#include <QFileInfo>

namespace AudioFileProbe {

std::variant<double, Problem> check(const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile() || !QFile(path).open(QIODevice::ReadOnly))
        return Problem::unreadable;
    if (file.size() == 0)
        return Problem::noAudio;
    AudioFileInfo::Failure failure{};
    const std::optional<double> seconds = AudioFileInfo::duration(path, &failure);
    if (!seconds)
        return failure.problem == AudioFileInfo::Problem::unreadable ? Problem::notAudio
                                                                     : Problem::noAudio;
    if (*seconds <= 0)
        return Problem::noAudio;
    // The first block of samples is enough: decoding stops there.
    bool decoded = false;
    const std::optional<AudioFileDecoder::Failure> decoding =
        AudioFileDecoder::decode(path, 16000, [&decoded](const float*, std::size_t count) {
            decoded = count > 0;
            return !decoded;
        });
    if (decoded)
        return *seconds;
    return decoding && decoding->error != AudioFileDecoder::Error::NoAudioStream ? Problem::notAudio
                                                                                 : Problem::noAudio;
}

} // namespace AudioFileProbe
