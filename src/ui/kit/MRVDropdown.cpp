/*
 * Leaves the combo box's behaviour to Qt, sets its look with a style sheet and paints a chevron on
 * top.
 */
#include "ui/kit/MRVDropdown.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"

#include <QPainter>

MRVDropdown::MRVDropdown(QWidget* parent)
    : QComboBox(parent) {
    setMinimumWidth(180);
    setFont(MRVDesign::gabarito(13, MRVDesign::Weight::regular));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The places %1 to %4 are filled in the order of the arguments: paper, ink, cream2, cream.
    // QColor::name() gives #rrggbb, so an alpha value would be lost here.
    setStyleSheet(QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3;"
                                 " border-radius: 6px; padding: 4px 10px; }"
                                 "QComboBox:hover { background: %4; }"
                                 "QComboBox::drop-down { border: none; width: 20px; }")
                      .arg(MRVDesign::paper.name(), MRVDesign::ink.name(), MRVDesign::cream2.name(),
                           MRVDesign::cream.name()));
}

void MRVDropdown::paintEvent(QPaintEvent* event) {
    // The base class paints first, or its background would cover the chevron.
    QComboBox::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    SymbolIcons::paint(painter, QPointF(width() - 14, height() / 2.0),
                       QStringLiteral("chevron.down"), MRVDesign::inkSoft, 10,
                       MRVDesign::Weight::semibold);
}
