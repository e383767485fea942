#pragma once

#include <QObject>

#include <functional>

class HotkeyGrabber;

// Takes the Escape key system-wide (no modifiers) for as long as it is installed, so that
// Escape cancels a dictation whatever application is in front. Main thread only.
class EscHotkey : public QObject {
    Q_OBJECT
public:
    explicit EscHotkey(HotkeyGrabber& grabber, QObject* parent = nullptr);
    ~EscHotkey() override;

    // Takes Escape with the handler as its action; does nothing while installed (the first
    // handler stays). A refusal leaves it uninstalled and writes "EscHotkey: InstallEventHandler
    // failed (<status>)" (no X11 session) or "EscHotkey: RegisterEventHotKey failed (<status>)"
    // to the console log, the status being the HotkeyError's number.
    void install(std::function<void()> handler);
    // Gives Escape back and drops the handler; a press already on its way then runs nothing.
    void uninstall();

    bool isInstalled() const { return m_grabId != 0; }

private:
    void handleActivated(int grabId);

    HotkeyGrabber& m_grabber;
    int m_grabId = 0;
    std::function<void()> m_onPress;
};
