/*
 * Paints a card's background only; the rows on it are child widgets, drawn over it.
 */
#include "ui/settings/SettingsCard.h"

#include "ui/MRVDesign.h"

#include <QPainter>

void SettingsCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(MRVDesign::cream);
    painter.drawRoundedRect(QRectF(rect()), 14, 14);
}
