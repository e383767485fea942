#pragma once

#include <QList>
#include <QRectF>
#include <QString>

// What a control that draws its own text says about that text, so that a check can find text
// that is cut or shortened: for each text, the rectangle it needs in the control's coordinates
// and whether it was drawn shortened with "…".
class TextFit {
public:
    struct Text {
        QString text;
        QRectF needs;
        bool elided = false;
    };

    virtual ~TextFit() = default;

    // The texts as the control draws them at its current size.
    [[nodiscard]] virtual QList<Text> textFit() const = 0;

protected:
    TextFit() = default;
    TextFit(const TextFit&) = default;
    TextFit& operator=(const TextFit&) = default;
};
