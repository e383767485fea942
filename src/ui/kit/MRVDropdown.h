#pragma once

#include <QComboBox>

// The settings window's menu picker: a combo box at least 180 wide in the window's type and
// colours.
class MRVDropdown : public QComboBox {
    Q_OBJECT
public:
    explicit MRVDropdown(QWidget* parent = nullptr);
};
