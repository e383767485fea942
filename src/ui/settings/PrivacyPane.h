#pragma once

#include "platform/MicrophonePermission.h"
#include "ui/settings/PermissionRow.h"
#include "ui/settings/SettingsPane.h"

#include <QCoroTask>
#include <QTimer>

class SettingsRow;
class SystemSettingsOpener;
struct WindowContext;

// The microphone and paste-at-cursor permissions (re-read every second while shown), the two
// data settings, and erasing every recording of the signed-in user.
class PrivacyPane : public SettingsPane {
    Q_OBJECT
public:
    PrivacyPane(const WindowContext& context, const SystemSettingsOpener& opener,
                QWidget* parent = nullptr);

    static PermissionRow::Status microphoneTag(MicrophonePermission::Status status);
    // "Permanently deletes 2 transcripts. Cannot be undone."
    static QString eraseDescription(qsizetype count);

    // Reads both permissions now (the microphone by a new probe).
    QCoro::Task<void> readPermissions();
    void confirmErase();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QCoro::Task<void> openMicrophoneSettings();
    void openAccessibilityHelp();
    void showPermissions();

    const WindowContext& m_context;
    const SystemSettingsOpener& m_opener;
    PermissionRow* m_microphone;
    PermissionRow* m_accessibility;
    SettingsRow* m_erase;
    QTimer m_poll;
    MicrophonePermission::Status m_micStatus;
    bool m_accessibilityTrusted = false;
    bool m_reading = false;
};
