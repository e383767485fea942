#pragma once

#include "ui/kit/HoverButton.h"

// The summary strip's "Hide" / "Show" capsule: a chevron and the word, outlined, no fill.
class CollapseControl : public HoverButton {
    Q_OBJECT
public:
    explicit CollapseControl(std::function<void()> toggle, QWidget* parent = nullptr);

    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return m_collapsed; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol() const;

    bool m_collapsed = false;
};
