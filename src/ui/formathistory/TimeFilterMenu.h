#pragma once

#include "ui/formathistory/FormatTimeFilter.h"
#include "ui/formathistory/MenuLabelButton.h"

// The pull-down of the format history's time window: "Any time", "Today", "Past 7 days".
class TimeFilterMenu : public MenuLabelButton {
    Q_OBJECT
public:
    explicit TimeFilterMenu(QWidget* parent = nullptr);

    FormatTimeFilter selection() const { return m_selection; }
    void setSelection(FormatTimeFilter selection);

signals:
    void selectionChosen(FormatTimeFilter selection);

protected:
    void fillMenu(QMenu& menu) override;

private:
    FormatTimeFilter m_selection = FormatTimeFilter::any;
};
