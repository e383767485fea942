#pragma once

#include "platform/MicrophonePermission.h"

// The microphone permission as the audio server (PulseAudio or PipeWire) answers it, probed
// afresh on every call once the first request was made. GUI thread.
class SystemMicrophonePermission : public MicrophonePermission {
public:
    Status status() const override;
    QCoro::Task<Status> request() override;

private:
    static Status probe();
    bool m_probed = false;
};
