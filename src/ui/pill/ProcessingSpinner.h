#pragma once

#include <QVariantAnimation>
#include <QWidget>

// A quarter arc turning once every 0.8 s on a faint ring, 14 × 14.
class ProcessingSpinner : public QWidget {
    Q_OBJECT
public:
    static constexpr int turnDurationMs = 800;

    explicit ProcessingSpinner(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation m_animation;
    double m_angle = 0.0;
};
