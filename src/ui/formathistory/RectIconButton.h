#pragma once

#include "ui/kit/HoverButton.h"

#include <QColor>
#include <QString>

// The format history's 32 × 32 symbol button: the symbol in its tint, in ink on a cream fill
// while the pointer is over it, always outlined in cream2; the help text is its tooltip.
class RectIconButton : public HoverButton {
    Q_OBJECT
public:
    RectIconButton(const QString& systemImage, const QColor& tint, const QString& help,
                   std::function<void()> action, QWidget* parent = nullptr);

    void setSymbol(const QString& systemImage, const QColor& tint, const QString& help);
    const QString& systemImage() const { return m_systemImage; }

    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_systemImage;
    QColor m_tint;
};
