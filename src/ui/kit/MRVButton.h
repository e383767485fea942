#pragma once

#include "ui/kit/HoverButton.h"

#include <QColor>
#include <QString>

// The settings window's button, 32 high: an optional symbol and a text in "Gabarito" 12
// semibold on a rounded rectangle (radius 8) with a 1-pixel border, in one of three styles.
class MRVButton : public HoverButton {
    Q_OBJECT
public:
    enum class Style { normal, dark, danger };

    struct Colors {
        QColor text;
        QColor fill;
        QColor border;
    };

    static constexpr int buttonHeight = 32;

    MRVButton(const QString& label, std::function<void()> action, Style style = Style::normal,
              const QString& systemImage = {}, QWidget* parent = nullptr);

    // The colours of a style, the fill following the pointer.
    static Colors colors(Style style, bool hovering);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style m_style;
    QString m_systemImage;
};
