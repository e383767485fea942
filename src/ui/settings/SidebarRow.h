#pragma once

#include "app/SettingsTab.h"
#include "ui/kit/HoverButton.h"

#include <optional>

// One tab of the settings sidebar: its symbol, title and optional badge; ink when active,
// cream2 while hovered.
class SidebarRow : public HoverButton {
    Q_OBJECT
public:
    SidebarRow(SettingsTab tab, std::function<void()> onTap, QWidget* parent = nullptr);

    SettingsTab tab() const { return m_tab; }
    bool isActive() const { return m_active; }
    void setActive(bool active);
    std::optional<QString> badge() const { return m_badge; }
    void setBadge(const std::optional<QString>& badge);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsTab m_tab;
    bool m_active = false;
    std::optional<QString> m_badge;
};
