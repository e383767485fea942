#pragma once

#include <QAbstractButton>

#include <functional>

// A plain button (no platform bezel) that draws its own look and knows whether the pointer is
// over it. Clicking runs the action given at construction.
class HoverButton : public QAbstractButton {
    Q_OBJECT
public:
    bool hovering() const { return m_hovering; }

protected:
    HoverButton(std::function<void()> action, QWidget* parent);

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);

    bool m_hovering = false;
};
