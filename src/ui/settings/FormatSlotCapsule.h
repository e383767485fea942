#pragma once

#include "ui/kit/HoverButton.h"

class QMenu;

// The dark capsule of a format card whose format sits in a slot: the slot's shortcut and a
// chevron; a click opens the slot menu below it.
class FormatSlotCapsule : public HoverButton {
    Q_OBJECT
public:
    // The menu stays owned by the caller (the card).
    FormatSlotCapsule(int slot, QMenu* menu, QWidget* parent = nullptr);

    [[nodiscard]] int slot() const { return m_slot; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_slot;
};
