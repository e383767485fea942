#pragma once

// What the global shortcuts call on the dictation coordinator.
class HotkeyHandlers {
public:
    virtual ~HotkeyHandlers() = default;

    virtual void handleToggleHotkey() = 0;
    virtual void handleStartHotkey() = 0;
    virtual void handleStopHotkey() = 0;
    // slot: 0..8
    virtual void handleFormatSlotHotkey(int slot) = 0;
};
