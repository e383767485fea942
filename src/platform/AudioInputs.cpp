/*
 * Lists the capture devices Qt Multimedia reports, leaving out those whose id ends in ".monitor".
 */
#include "platform/AudioInputs.h"

#include <QMediaDevices>

namespace AudioInputs {

namespace {

bool isMonitor(const QAudioDevice& device) {
    return device.id().endsWith(".monitor");
}

} // namespace

QList<QAudioDevice> microphones() {
    QList<QAudioDevice> result = QMediaDevices::audioInputs();
    result.removeIf(isMonitor);
    return result;
}

QAudioDevice defaultMicrophone() {
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    // A monitor as the default gives a null device, not some other microphone, so callers must
    // check isNull().
    return device.isNull() || isMonitor(device) ? QAudioDevice() : device;
}

} // namespace AudioInputs
