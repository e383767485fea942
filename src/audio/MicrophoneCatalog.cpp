/*
 * Lists the input devices as plain values and marks the one whose id equals the default's; with an
 * empty default id, none is marked.
 */
#include "audio/MicrophoneCatalog.h"

#include "platform/AudioInputs.h"

namespace MicrophoneCatalog {

QList<Microphone> availableMicrophones() {
    const QByteArray defaultId = AudioInputs::defaultMicrophone().id();
    QList<Microphone> result;
    for (const QAudioDevice& device : AudioInputs::microphones()) {
        result.append(Microphone{QString::fromUtf8(device.id()), device.description(),
                                 !defaultId.isEmpty() && device.id() == defaultId});
    }
    return result;
}

} // namespace MicrophoneCatalog
