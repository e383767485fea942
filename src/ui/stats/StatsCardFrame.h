#pragma once

#include <QWidget>

class QVBoxLayout;

// The frame of the page's cards: content padded 20 on a white rounded rectangle (radius 18)
// outlined 1 in cream2; its parts stack top-down at a spacing of the card's choice.
class StatsCardFrame : public QWidget {
    Q_OBJECT

public:
    explicit StatsCardFrame(int spacing, QWidget* parent = nullptr);

    QVBoxLayout* body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_body;
};
