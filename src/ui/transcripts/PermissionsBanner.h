#pragma once

#include "platform/MicrophonePermission.h"
#include "ui/transcripts/PermissionBannerRow.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>

class KeySynthesizer;
class QVBoxLayout;

// The rows at the top of the home for what Murvane lacks: a microphone (not yet probed, or
// none the audio server offers) and paste at the cursor (an X11 session with XTEST). Each row
// has a button that asks again or explains; with both present the banner takes no space.
// Both are read again whenever a window of the application takes the focus.
class PermissionsBanner : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        static const QString micNeededTitle;
        static const QString micNeededBody;
        static const QString micNeededAction;
        static const QString micOffTitle;
        static const QString micOffBody;
        static const QString micOffAction;
        static const QString accessibilityTitle;
        static const QString accessibilityBody;
        static const QString accessibilityAction;
        static const QString noSoundSettings;
    };

    // `openSoundSettings` starts the desktop's sound settings; false when there are none.
    PermissionsBanner(MicrophonePermission& microphone, KeySynthesizer& keys,
                      std::function<bool()> openSoundSettings, QWidget* parent = nullptr);

    const QList<PermissionBannerRow*>& rows() const { return m_rows; }

    // Reads both permissions again (the microphone by probing it, once it has been probed).
    QCoro::Task<> reread();
    // The rows' actions.
    QCoro::Task<> allowMicrophone();
    void openSoundSettings();
    void explainAccessibility();

private:
    void showRows();
    void replaceRows(const QList<PermissionBannerRow::Texts>& wanted);
    void tell(const QString& title, const QString& message);

    MicrophonePermission& m_microphone;
    KeySynthesizer& m_keys;
    std::function<bool()> m_openSoundSettings;
    MicrophonePermission::Status m_micStatus;
    bool m_axTrusted;
    bool m_reading = false;
    QVBoxLayout* m_column;
    QList<PermissionBannerRow*> m_rows;
};
