#pragma once

#include <QWidget>

// The cream rounded rectangle (radius 14) behind a section's rows.
class SettingsCard : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};
