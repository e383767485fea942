#pragma once

#include "ui/kit/HoverButton.h"

#include <QColor>
#include <QString>

// The onboarding's buttons, 42 high with continuous-corner rounded rectangles (radius 10): a
// title in "Gabarito" 14 heavy, then an optional symbol in the system font 11 bold, 8 apart.
// Each kind gives its colours; colours switch at once with the pointer.
class OnboardingButton : public HoverButton {
    Q_OBJECT
public:
    static constexpr int buttonHeight = 42;

    struct Look {
        QColor text;
        QColor fill;
        QColor outline; // clear: none
    };

    QString systemImage() const { return m_systemImage; }
    // Draws the whole button at this opacity (the disabled "Granted" control is at 0.7).
    void setDrawnOpacity(double opacity);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    OnboardingButton(const QString& title, const QString& systemImage, int padding,
                     std::function<void()> action, QWidget* parent);
    virtual Look look() const = 0;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_systemImage;
    int m_padding;
    double m_opacity = 1.0;
};
