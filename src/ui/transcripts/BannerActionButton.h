#pragma once

#include "ui/kit/HoverButton.h"

// The dark button of a permission row: white heavy text on ink, 32 high, corner radius 8.
class BannerActionButton : public HoverButton {
    Q_OBJECT
public:
    static constexpr int buttonHeight = 32;

    BannerActionButton(const QString& label, std::function<void()> action,
                       QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
