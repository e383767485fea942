/*
 * Fixes one dimension of a plain widget and lets Qt fill its background with the palette's Window
 * colour, so no paintEvent() is needed.
 */
#include "ui/kit/HairlineRule.h"

#include "ui/MRVDesign.h"

#include <QPalette>

HairlineRule::HairlineRule(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent) {
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, MRVDesign::cream2);
    setPalette(colours);
}
