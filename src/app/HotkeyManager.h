#pragma once

#include <QObject>
#include <QPointer>

class GlobalShortcuts;
class HotkeyHandlers;

// Connects the twelve named shortcuts to the coordinator and switches them on and off with
// the sign-in state. The handlers are given once; registerHotkeys() and unregisterHotkeys()
// only enable and disable the names, so that one press always makes exactly one call.
class HotkeyManager : public QObject {
    Q_OBJECT
public:
    // The coordinator (its QObject and its handlers) is held weakly: a press after it is gone
    // does nothing. The coordinator passes GlobalShortcuts::shared().
    HotkeyManager(QObject* coordinator, HotkeyHandlers* handlers, GlobalShortcuts& shortcuts,
                  QObject* parent = nullptr);

    // Gives the handlers once, then enables all twelve names.
    void registerHotkeys();
    // Disables all twelve names; the handlers stay.
    void unregisterHotkeys();

private:
    void registerHandlersOnce();
    HotkeyHandlers* coordinator() const;

    QPointer<QObject> m_coordinatorObject;
    HotkeyHandlers* m_coordinator;
    GlobalShortcuts& m_shortcuts;
    bool m_didRegisterHandlers = false;
};
