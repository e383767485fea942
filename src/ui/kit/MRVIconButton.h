#pragma once

#include "ui/kit/HoverButton.h"

// The window's 30 × 30 symbol button with a tooltip: a rounded square outlined in cream2,
// filled cream2 and its symbol turning from inkSoft to ink while the pointer is over it.
class MRVIconButton : public HoverButton {
    Q_OBJECT
public:
    static constexpr int side = 30;

    MRVIconButton(const QString& systemImage, const QString& help, std::function<void()> action,
                  QWidget* parent = nullptr);

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_systemImage;
};
