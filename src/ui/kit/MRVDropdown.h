#pragma once

#include <QComboBox>

// The settings window's menu picker: a combo box at least 180 wide in the window's type and
// colours, with a chevron at its trailing end.
class MRVDropdown : public QComboBox {
    Q_OBJECT
public:
    explicit MRVDropdown(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
