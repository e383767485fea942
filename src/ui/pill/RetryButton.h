#pragma once

#include <QAbstractButton>

#include <functional>

// The red capsule "Retry" button, 28 high and as wide as its label.
class RetryButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit RetryButton(std::function<void()> action, QWidget* parent = nullptr);

    // The label's width plus 12 on each side, 28 high.
    static QSize naturalSize();
    QSize sizeHint() const override { return naturalSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
