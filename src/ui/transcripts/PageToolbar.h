#pragma once

#include <QHBoxLayout>
#include <QWidget>

// The bar along the top of a page of the transcripts window: a row of controls, vertically
// centred, spacing 12, padded 20 left and right and 12 top and bottom, on cream with a 1-pixel
// cream2 line along the bottom.
class PageToolbar : public QWidget {
    Q_OBJECT
public:
    explicit PageToolbar(QWidget* parent = nullptr);

    QHBoxLayout* row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_row;
};
