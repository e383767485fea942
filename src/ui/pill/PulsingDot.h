#pragma once

#include <QVariantAnimation>
#include <QWidget>

// The red recording light with a ring that keeps expanding out of it. The dot is 10 × 10; the
// widget leaves ringRoom on every side for the ring, which grows to 1.9 times the dot.
class PulsingDot : public QWidget {
    Q_OBJECT
public:
    static constexpr int dotSize = 10;
    static constexpr int ringRoom = 7;
    static constexpr int pulseDurationMs = 1500;

    explicit PulsingDot(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation m_animation;
    double m_pulse = 0.0;
};
