#pragma once

#include <QVariantAnimation>
#include <QWidget>

// One capsule per step: 38 wide for the current step, 22 for the others, ink up to the current
// step and faint ink after it; a change of step eases widths and colours over 0.2 s. The dots
// only show progress: they take no clicks.
class OnboardingProgressDots : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingProgressDots(int count, int current, QWidget* parent = nullptr);

    void setCurrent(int current);
    int current() const { return m_current; }
    // The animation of the last change (stopped at its end when none runs).
    QVariantAnimation& animation() { return m_animation; }

    // The width and colour alpha (0..1) of a dot when `current` is the current step.
    static double dotWidth(int dot, int current);
    static double dotAlpha(int dot, int current);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_count;
    int m_current;
    int m_previous;
    double m_progress = 1.0;
    QVariantAnimation m_animation;
};
