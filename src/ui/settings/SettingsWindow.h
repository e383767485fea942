#pragma once

#include "app/SettingsTab.h"
#include "platform/LoginItem.h"
#include "platform/SystemSettingsOpener.h"

#include <QList>
#include <QWidget>

class SidebarRow;
class QVBoxLayout;
struct WindowContext;

// "Murvane — Settings": a sidebar of tabs with the brand, the account chip at its foot, and
// the selected tab's pane, built afresh each time a tab is chosen. Content 1080 × 720, not
// resizable. Each time it is shown, and on every change of the setting while it exists, the
// autostart entry is written or removed to follow "launch at login".
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{1080, 720};

    SettingsWindow(const WindowContext& context, SettingsTab tab, QWidget* parent = nullptr);

    SettingsTab tab() const { return m_tab; }
    void selectTab(SettingsTab tab);
    QWidget* pane() const { return m_pane; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildSidebar();
    QWidget* buildPane(SettingsTab tab);
    void updateRows();

    const WindowContext& m_context;
    LoginItem m_loginItem;
    SystemSettingsOpener m_opener;
    SettingsTab m_tab;
    QList<SidebarRow*> m_rows;
    QVBoxLayout* m_panel = nullptr;
    QWidget* m_pane = nullptr;
};
