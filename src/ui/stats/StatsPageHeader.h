#pragma once

#include <QWidget>

class QHBoxLayout;

// The page's top bar: its items in one row, padded 24 by 14, on cream with a 1 cream2 line
// along the bottom.
class StatsPageHeader : public QWidget {
    Q_OBJECT

public:
    explicit StatsPageHeader(QWidget* parent = nullptr);

    QHBoxLayout* row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_row;
};
