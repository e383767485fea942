#pragma once

#include "ui/kit/HoverButton.h"

// One option of an MRVSegment: its label in "Gabarito" 12 semibold, on a white rounded
// rectangle with a soft shadow while selected.
class MRVSegmentOption : public HoverButton {
    Q_OBJECT
public:
    MRVSegmentOption(const QString& label, std::function<void()> action, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected = false;
};
