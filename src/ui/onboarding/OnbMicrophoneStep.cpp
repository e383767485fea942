/*
 * Fills the shared permission page with microphone texts and ties it to the microphone check.
 * Polling and requests both write the status they read into the coordinator, whose change signal
 * then makes the page pick its view. The view therefore follows the coordinator's status,
 * whichever side set it.
 */
#include "ui/onboarding/OnbMicrophoneStep.h"

#include "app/OnboardingCoordinator.h"
#include "platform/MicrophonePermission.h"
#include "platform/SystemSettingsOpener.h"
#include "ui/MRVDesign.h"

#include <QMessageBox>
#include <QPointer>

OnbMicrophoneStep::OnbMicrophoneStep(OnboardingCoordinator& coordinator,
                                     MicrophonePermission& microphone, SoundSettings soundSettings,
                                     QWidget* parent)
    : OnboardingPermissionStep(
          coordinator,
          {
              .headline = QStringLiteral("We need to hear you."),
              .highlight = QStringLiteral("hear"),
              .lede = QStringLiteral("Murvane uses your microphone only when you press your "
                                     "shortcut. Audio is then stored on this computer."),
              .benefits = {{QStringLiteral("checkmark"),
                            QStringLiteral("Only when you press the shortcut"),
                            QStringLiteral("We don't passively listen. The mic is muted "
                                           "otherwise.")},
                           {QStringLiteral("shield.fill"), QStringLiteral("Your audio stays local"),
                            QStringLiteral("Audio files live on your computer. Delete them any "
                                           "time from Settings.")}},
              .tileSymbol = QStringLiteral("mic.fill"),
              .tileColour = MRVDesign::mint,
              .cardTitle = QStringLiteral("Microphone access"),
              .cardDescription = QStringLiteral("Linux shows no prompt: Murvane checks that your "
                                                "sound system has a microphone."),
              .requestTitle = QStringLiteral("Grant microphone access"),
          },
          parent)
    , m_microphone(microphone)
    , m_soundSettings(std::move(soundSettings)) {
    // Guarantees a callable opener, since openSettings() calls it unchecked.
    if (!m_soundSettings)
        m_soundSettings = [] { return SystemSettingsOpener().openSoundSettings(); };
    connect(&coordinator, &OnboardingCoordinator::microphoneStatusChanged, this,
            &OnbMicrophoneStep::follow);
    // Shows the status the coordinator already holds, before polling brings a newer one.
    follow();
    startPolling();
}

void OnbMicrophoneStep::follow() {
    showView(OnboardingRules::microphone(m_coordinator.microphoneStatus()));
}

// Only stores the status; the view is updated by follow() through the coordinator's signal.
void OnbMicrophoneStep::poll() {
    m_coordinator.setMicrophoneStatus(m_microphone.status());
}

// The returned task is dropped: a QCoro coroutine starts at once and runs on without it.
void OnbMicrophoneStep::request() {
    requestAccess();
}

QCoro::Task<void> OnbMicrophoneStep::requestAccess() {
    // The page may be destroyed while the coroutine is suspended, so no member may be touched
    // after the wait until this pointer has been checked.
    QPointer<OnbMicrophoneStep> self(this);
    MicrophonePermission& microphone = m_microphone;
    OnboardingCoordinator& coordinator = m_coordinator;
    auto request = microphone.request();
    co_await request;
    if (!self)
        co_return;
    // Asks for the status again after the request instead of using a result from it.
    coordinator.setMicrophoneStatus(microphone.status());
}

// Shows a help message only when the opener reports false.
void OnbMicrophoneStep::openSettings() {
    if (m_soundSettings())
        return;
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Microphone"),
                                QStringLiteral("Couldn't open the sound settings. Connect a "
                                               "microphone and check that your desktop's sound "
                                               "settings list it as an input."),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("mrv.onboarding.soundSettingsHelp"));
    // The box frees itself on closing. open() returns at once, unlike exec(), so this method does
    // not wait for the answer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
