#pragma once

#include "ui/kit/HoverButton.h"

#include <QFont>

// A button that is only its text ("Show full", "Collapse"), in the given font and colour.
class PlainTextButton : public HoverButton {
    Q_OBJECT
public:
    PlainTextButton(const QString& text, const QFont& font, const QColor& colour,
                    std::function<void()> action, QWidget* parent = nullptr);

    void setLabel(const QString& text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
};
