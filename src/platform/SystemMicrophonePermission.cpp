/*
 * Derives the permission from the list of microphones: before the first request the status is
 * undetermined, afterwards each status query lists them again.
 */
#include "platform/SystemMicrophonePermission.h"

#include "platform/AudioInputs.h"

MicrophonePermission::Status SystemMicrophonePermission::probe() {
    return AudioInputs::microphones().isEmpty() ? Status::denied : Status::authorized;
}

MicrophonePermission::Status SystemMicrophonePermission::status() const {
    return m_probed ? probe() : Status::notDetermined;
}

QCoro::Task<MicrophonePermission::Status> SystemMicrophonePermission::request() {
    m_probed = true;
    const Status status = probe();
    co_return status;
}
