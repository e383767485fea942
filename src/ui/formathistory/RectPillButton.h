#pragma once

#include "ui/kit/HoverButton.h"
#include "ui/kit/TextFit.h"

#include <QColor>
#include <QString>

// The format history's rectangular pill button: an optional symbol and a text on a rounded
// rectangle 32 high (27 when small). Plain: paper, cream on hover; danger: red only on hover;
// dark: ink, ink2 on hover. Short of room, a button with a symbol shows the symbol alone;
// one without ends its text with an ellipsis.
class RectPillButton : public HoverButton, public TextFit {
    Q_OBJECT
public:
    struct Style {
        bool dark = false;
        bool danger = false;
        bool small = false;
    };

    RectPillButton(const QString& label, const QString& systemImage, Style style,
                   std::function<void()> action, QWidget* parent = nullptr);

    void setLabel(const QString& label, const QString& systemImage);
    const QString& systemImage() const { return m_systemImage; }
    // The fill for the variant and the pointer.
    QColor background() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    [[nodiscard]] QList<TextFit::Text> textFit() const override;

    // Whether the button is too narrow for its text and shows its symbol alone.
    [[nodiscard]] bool isCompact() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double symbolSize() const { return m_style.small ? 10.5 : 11.5; }
    double padding() const { return m_style.small ? 10 : 13; }
    QFont labelFont() const;
    double symbolWidth() const;

    QString m_systemImage;
    Style m_style;
};
