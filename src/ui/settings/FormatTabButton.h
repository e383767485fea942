#pragma once

#include "ui/kit/HoverButton.h"

// One tab of the format library: its text in "Gabarito" 12 semibold, ink with a 2-pixel bar
// along its bottom edge when active, inkMute otherwise.
class FormatTabButton : public HoverButton {
    Q_OBJECT
public:
    FormatTabButton(const QString& title, std::function<void()> action, QWidget* parent = nullptr);

    void setActive(bool active);
    [[nodiscard]] bool isActive() const { return m_active; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_active = false;
};
