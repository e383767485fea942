#pragma once

#include "ui/kit/HoverButton.h"

// One filter chip: its label on a capsule, ink with white text while active, filled cream2
// under the pointer while not.
class FilterChip : public HoverButton {
    Q_OBJECT
public:
    FilterChip(const QString& label, std::function<void()> action, QWidget* parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return m_active; }
    QColor fill() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_active = false;
};
