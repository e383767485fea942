#pragma once

#include "ui/settings/SettingsPane.h"

struct WindowContext;

// Launch at login, the tray icon, the completion sound and notification, software updates.
class GeneralPane : public SettingsPane {
    Q_OBJECT
public:
    explicit GeneralPane(const WindowContext& context, QWidget* parent = nullptr);
};
