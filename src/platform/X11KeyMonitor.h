#pragma once

#include "platform/KeyMonitor.h"

#include <QHash>
#include <QSet>

class QSocketNotifier;
struct _XDisplay;

// Observes keys through XInput2 raw key events on the root window, on a connection of its own
// so that its event selection never touches Qt's. Raw events carry no modifier state, so the
// held modifiers are followed from the raw presses and releases of the modifier keys, whose
// map is read again whenever the server announces a new mapping.
class X11KeyMonitor : public KeyMonitor {
    Q_OBJECT
public:
    explicit X11KeyMonitor(QObject* parent = nullptr);
    ~X11KeyMonitor() override;

    bool start() override;
    void stop() override;
    bool isActive() const override { return m_display != nullptr; }

private:
    void readEvents();
    void loadModifierMap();

    _XDisplay* m_display = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    int m_xiOpcode = 0;
    int m_xkbEventBase = -1; // the type of every XKB event; -1 without XKB
    QHash<unsigned int, unsigned int> m_modifierOfKeycode; // keycode -> X modifier bit
    QSet<unsigned int> m_heldModifierKeys;
};
