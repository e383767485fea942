/*
 * Keeps the symbol, colours and sizes it is built with and paints them afresh on each paint event:
 * the rounded ground first, then the symbol over it.
 */
#include "ui/onboarding/OnboardingIconTile.h"

#include "ui/SymbolIcons.h"

#include <QPainter>

OnboardingIconTile::OnboardingIconTile(const QString& symbol, const QColor& fill, int side,
                                       double radius, double symbolSize, const QColor& symbolColour,
                                       MRVDesign::Weight weight, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_fill(fill)
    , m_radius(radius)
    , m_symbolSize(symbolSize)
    , m_symbolColour(symbolColour)
    , m_weight(weight) {
    // A fixed square, so a layout can't stretch the tile.
    setFixedSize(side, side);
}

void OnboardingIconTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawRoundedRect(rect(), m_radius, m_radius);
    // Centre in QRectF: for a side of 64 it gives 32, where the integer QRect centre gives 31.
    SymbolIcons::paint(painter, QRectF(rect()).center(), m_symbol, m_symbolColour, m_symbolSize,
                       m_weight);
}
