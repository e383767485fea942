#include "app/EscHotkey.h"

#include "platform/HotkeyGrabber.h"

#include <QtGlobal>

EscHotkey::EscHotkey(HotkeyGrabber& grabber, QObject* parent)
    : QObject(parent)
    , m_grabber(grabber) {
    connect(&m_grabber, &HotkeyGrabber::activated, this, &EscHotkey::handleActivated);
}

EscHotkey::~EscHotkey() {
    uninstall();
}

void EscHotkey::install(std::function<void()> handler) {
    if (isInstalled())
        return;
    const auto result = m_grabber.grab(QKeyCombination(Qt::Key_Escape));
    if (const HotkeyError* error = std::get_if<HotkeyError>(&result)) {
        // Plain console lines, the status as its number: without an X11 session nothing can
        // watch for the key at all, otherwise the key itself was refused.
        const char* step =
            *error == HotkeyError::noX11Session ? "InstallEventHandler" : "RegisterEventHotKey";
        qWarning("EscHotkey: %s failed (%d)", step, static_cast<int>(*error));
        return;
    }
    m_grabId = std::get<int>(result);
    m_onPress = std::move(handler);
}

void EscHotkey::uninstall() {
    if (m_grabId != 0)
        m_grabber.ungrab(m_grabId);
    m_grabId = 0;
    m_onPress = nullptr;
}

void EscHotkey::handleActivated(int grabId) {
    // The grabber delivers presses after the native event is done, on the main thread.
    if (grabId != 0 && grabId == m_grabId && m_onPress) {
        const auto onPress = m_onPress;
        onPress();
    }
}
