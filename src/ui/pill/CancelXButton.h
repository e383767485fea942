#pragma once

#include <QAbstractButton>

#include <functional>

// The small round x button that cancels and discards, 24 × 24; brighter under the pointer.
class CancelXButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CancelXButton(std::function<void()> action, QWidget* parent = nullptr);

    bool isHovered() const { return m_hovered; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_hovered = false;
};
