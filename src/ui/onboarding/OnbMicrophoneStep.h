#pragma once

#include "ui/onboarding/OnboardingPermissionStep.h"

#include <qcoro/qcorotask.h>

#include <functional>

class MicrophonePermission;

// The microphone page: why Murvane needs the microphone, the check that one is there (Linux
// asks the user nothing), the sound settings when none is, and "Continue" once it is granted.
class OnbMicrophoneStep : public OnboardingPermissionStep {
    Q_OBJECT
public:
    // Starts the desktop's sound settings; false when none could be started.
    using SoundSettings = std::function<bool()>;

    OnbMicrophoneStep(OnboardingCoordinator& coordinator, MicrophonePermission& microphone,
                      SoundSettings soundSettings = {}, QWidget* parent = nullptr);

protected:
    void poll() override;
    void request() override;
    void openSettings() override;

private:
    QCoro::Task<void> requestAccess();
    void follow();

    MicrophonePermission& m_microphone;
    SoundSettings m_soundSettings;
};
