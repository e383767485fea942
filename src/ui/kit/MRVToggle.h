#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

// The settings window's capsule switch (38 × 22): ink when on, cream2 when off, a white knob
// at the trailing end when on. Every change of the checked state slides the knob and blends
// the fill in 120 ms, whoever changed it. `clicked(bool)` tells a change made by the user.
class MRVToggle : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int animationMs = 120;

    explicit MRVToggle(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {38, 22}; }
    // Where the knob stands: 0 at the leading end, 1 at the trailing end.
    double knobPosition() const { return m_position; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void slideTo(bool on);

    QVariantAnimation m_animation;
    double m_position = 0;
};
