#pragma once

#include "ui/kit/HoverButton.h"

class AccountService;

// The account summary at the foot of the settings sidebar: initials on a tile and two lines
// that follow the sign-in state. Clicking it opens the Account pane.
class SidebarAccountChip : public HoverButton {
    Q_OBJECT
public:
    SidebarAccountChip(AccountService& account, std::function<void()> onTap,
                       QWidget* parent = nullptr);

    QString initials() const;
    QString primaryLine() const;
    QString secondaryLine() const;

    QSize sizeHint() const override { return {216, 48}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AccountService& m_account;
};
