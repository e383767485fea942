#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

#include <functional>

// The red round stop button with a white square, 32 × 32; drawn at 95 % while pressed.
class StopButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int pressDurationMs = 80;
    static constexpr double pressedScale = 0.95;

    explicit StopButton(std::function<void()> action, QWidget* parent = nullptr);

    double scale() const { return m_scale; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void animateTo(double scale);

    QVariantAnimation m_animation;
    double m_scale = 1.0;
};
