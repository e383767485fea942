#pragma once

#include <QList>
#include <QRectF>
#include <QString>

class QWidget;

// The texts a widget's own painting draws (its children left out), recorded by rendering the
// widget once into a device that keeps every text item instead of pixels: what a person sees,
// whatever the widget says about itself.
class PaintedTexts {
public:
    struct Text {
        QString text;
        QRectF at;   // the text's box (advance × ascent + descent), in the widget's coordinates
        QRectF clip; // the painter's clip around it, in the widget's coordinates; empty: none
    };

    static QList<Text> of(const QWidget& widget);
};
