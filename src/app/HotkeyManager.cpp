/*
 * Ties each named shortcut to one call on the coordinator. The handlers are added on the first
 * registerHotkeys() and stay in GlobalShortcuts; after that, signing in and out only enables and
 * disables the names.
 */
#include "app/HotkeyManager.h"

#include "app/GlobalShortcuts.h"
#include "app/HotkeyHandlers.h"
#include "app/HotkeyName.h"

HotkeyManager::HotkeyManager(QObject* coordinator, HotkeyHandlers* handlers,
                             GlobalShortcuts& shortcuts, QObject* parent)
    : QObject(parent)
    , m_coordinatorObject(coordinator)
    , m_coordinator(handlers)
    , m_shortcuts(shortcuts) {}

HotkeyHandlers* HotkeyManager::coordinator() const {
    // The QPointer turns null when the coordinator's QObject is destroyed, so the raw handlers
    // pointer is not handed out after that.
    return m_coordinatorObject ? m_coordinator : nullptr;
}

void HotkeyManager::registerHotkeys() {
    registerHandlersOnce();
    m_shortcuts.enable(HotkeyName::all());
}

void HotkeyManager::unregisterHotkeys() {
    m_shortcuts.disable(HotkeyName::all());
}

void HotkeyManager::registerHandlersOnce() {
    if (m_didRegisterHandlers)
        return;
    // onKeyDown() appends, so a second pass would make every press call the coordinator twice.
    m_didRegisterHandlers = true;
    // The stored handlers can outlive this manager, so they hold it weakly and look the
    // coordinator up at each press.
    const QPointer<HotkeyManager> self(this);
    const auto forward = [self](auto call) {
        return [self, call] {
            if (HotkeyHandlers* target = self ? self->coordinator() : nullptr)
                call(*target);
        };
    };
    m_shortcuts.onKeyDown(HotkeyName::toggleRecording(),
                          forward([](HotkeyHandlers& c) { c.handleToggleHotkey(); }));
    m_shortcuts.onKeyDown(HotkeyName::startRecording(),
                          forward([](HotkeyHandlers& c) { c.handleStartHotkey(); }));
    m_shortcuts.onKeyDown(HotkeyName::stopRecording(),
                          forward([](HotkeyHandlers& c) { c.handleStopHotkey(); }));
    const QList<HotkeyName>& slotNames = HotkeyName::formatSlots();
    for (int slot = 0; slot < slotNames.size(); ++slot) {
        // The slot is captured by value and counts from 0: formatSlot1 calls
        // handleFormatSlotHotkey(0).
        m_shortcuts.onKeyDown(slotNames[slot], forward([slot](HotkeyHandlers& c) {
                                  c.handleFormatSlotHotkey(slot);
                              }));
    }
}
