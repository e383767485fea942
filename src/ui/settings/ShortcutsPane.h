#pragma once

#include "ui/settings/SettingsPane.h"

class SettingsSection;
struct WindowContext;

// The trigger style, the recording shortcuts it shows, and Escape to cancel.
class ShortcutsPane : public SettingsPane {
    Q_OBJECT
public:
    explicit ShortcutsPane(const WindowContext& context, QWidget* parent = nullptr);

private:
    void showRecorders();

    const WindowContext& m_context;
    SettingsSection* m_section;
    QList<QWidget*> m_recorderRows;
};
