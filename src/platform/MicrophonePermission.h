#pragma once

#include <QCoroTask>

// Whether Murvane may record the microphone. On Linux there is no prompt: access is granted
// when the audio server answers with at least one microphone and denied when it has none;
// "not determined" only holds until the first probe.
class MicrophonePermission {
public:
    enum class Status { notDetermined, denied, authorized };

    virtual ~MicrophonePermission() = default;
    // The outcome of the last probe.
    virtual Status status() const = 0;
    // Probes (the system would ask the user here) and returns the outcome.
    virtual QCoro::Task<Status> request() = 0;
};
