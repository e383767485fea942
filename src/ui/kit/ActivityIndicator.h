#pragma once

#include <QVariantAnimation>
#include <QWidget>

// The small progress indicator of the windows: a quarter arc in inkMute turning once a
// second on a cream2 ring, 16 × 16; it turns only while shown.
class ActivityIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ActivityIndicator(QWidget* parent = nullptr);

    [[nodiscard]] bool isSpinning() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation m_animation;
    double m_angle = 0.0;
};
