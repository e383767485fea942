#pragma once

#include <QVariantAnimation>
#include <QWidget>

// The small indeterminate progress indicator of the windows, 16 × 16, turning only while shown
// (most of the time its place shows another control). On a dark button it is a white
// three-quarter arc; on a light pane a quarter arc in inkMute over a cream2 ring.
class ActivitySpinner : public QWidget {
    Q_OBJECT
public:
    enum class Style { onDark, onLight };

    explicit ActivitySpinner(Style style = Style::onDark, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Style m_style;
    QVariantAnimation m_animation;
    double m_angle = 0.0;
};
